// A plug-in built for another host than the one that loads it: for the
// other C++ library ABI, or, with STAMP_ANOTHER_SDK=N, stamped for the major
// version of the SDK N after this one (N before, for N < 0) as well. Its strings would not agree with the
// host's on their layout, so none of its code may run.
#include "tarnel/JModuleObj.h"

namespace {

class OtherBuild : public JAddObj {
public:
    OtherBuild() {
        declarePins({{"name", JStringData::id}}, {});
        declareSettings({JSetting::text("label", &OtherBuild::label, "other build")});
    }
    const char* className() const override { return "OtherBuild"; }
    JObject* clone() const override { return new OtherBuild(*this); }

    JString label;
};

}  // namespace

REGISTER_MODULE(OtherBuild);

#ifdef STAMP_ANOTHER_SDK
[[maybe_unused]] __attribute__((used,
                                section(PATCHHOST_STAMP_SECTION))) static constexpr JPluginStamp anotherSdk{
    {'p', 'a', 't', 'c', 'h', 'h', 'o', 's', 't', ' ', 's', 't', 'a', 'm', 'p', '\0'},
    PATCHHOST_SDK_MAJOR + STAMP_ANOTHER_SDK,
    PATCHHOST_CXX11_ABI};
#endif
