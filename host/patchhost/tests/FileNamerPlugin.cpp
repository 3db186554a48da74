// A plug-in of the tests' own, standing for any third party's: its module
// names a file to read, which the host checks at start as it checks ours.
#include "tarnel/JModuleObj.h"

namespace {

class FileNamer : public JAddObj {
public:
    const char* className() const override { return "FileNamer"; }
    JObject* clone() const override { return new FileNamer(*this); }
    JString fileToRead() override { return "named-by-a-plugin.txt"; }
};

}  // namespace

REGISTER_MODULE(FileNamer);
