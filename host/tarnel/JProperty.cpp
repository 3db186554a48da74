/*
 * Supplies the shared "no" and "yes" labels as writable, null-terminated arrays.
 */
#include "tarnel/JProperty.h"

namespace {

char noLabel[] = "no";
char yesLabel[] = "yes";
char* booleanLabels[] = {noLabel, yesLabel, nullptr};

}  // namespace

char** JIntegerListProperty::booleanTag = booleanLabels;
