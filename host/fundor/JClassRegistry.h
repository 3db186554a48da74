#pragma once

#include <string>

// The host's side of the class registry of fundor/JObject.h, for the host's
// libraries alone; a plug-in's include path lacks it.

// Leaves the class out, with why as the line that says so: in the record of
// the library being loaded (JRegistrationRecord), or on stderr for a class
// of the program itself. classRefusal gives why from then on.
void leaveClassOut(const std::string& className, const std::string& why);

// The file name of the library that registered the class ("smoother.so"),
// or an empty text for a class of the program itself or none registered.
std::string classHolder(const std::string& className);
