// The smallest plug-in, compiled against the plug-in's include root alone:
// it compiles as it is, and fails to once a host header is added to it.
#include "patchhost/plugin.h"

class ApiPlugin : public JAddObj {
public:
    const char* className() const override { return "ApiPlugin"; }
    JObject* clone() const override { return new ApiPlugin(*this); }
};

REGISTER_MODULE(ApiPlugin);
