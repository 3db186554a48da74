// noclone.so, a plug-in of the tests alone: NoClone forgets to give a
// clone() of its own, beside Cloned, which does not (unless built alone).
#include "tarnel/JModuleObj.h"

namespace {

class NoClone : public JAddObj {
public:
    const char* className() const override { return "NoClone"; }
};

}  // namespace

REGISTER_MODULE(NoClone);

#ifndef NO_CLONE_ALONE
namespace {

class Cloned : public JAddObj {
public:
    const char* className() const override { return "Cloned"; }
    JObject* clone() const override { return new Cloned(*this); }
};

}  // namespace

REGISTER_MODULE(Cloned);
#endif
