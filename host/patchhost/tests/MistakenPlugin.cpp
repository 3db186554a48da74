// mistaken_*.so, plug-ins of the tests alone: each is built with one mistake
// that an author may make in what a class declares, the MISTAKE_ it is
// built with, which the host finds as the class registers; but
// mistaken_stray_broadcast, whose mistake shows only as the patch runs, and
// mistaken_host_class_name, a class named as one of the host's own.
#include "tarnel/JModuleObj.h"

namespace {

#if defined(MISTAKE_HOST_CLASS_NAME)
class Print : public JAddObj {
public:
    const char* className() const override { return "Print"; }
    JObject* clone() const override { return new Print(*this); }
};
#endif

class Mistaken : public JAddObj {
public:
    Mistaken() {
#if defined(MISTAKE_TWICE_TAGGED)
        declarePins({{"in", JIntegerData::id}, { "in", JRealData::id }}, {});
#elif defined(MISTAKE_UNKNOWN_KIND)
        declarePins({{ "in", 7 }}, {});
#elif defined(MISTAKE_TWICE_DECLARED)
        declareSettings({JSetting::integer("step", &Mistaken::step, 1, 1, 5),
                         JSetting::integer("step", &Mistaken::step, 2, 1, 5)});
#elif defined(MISTAKE_DEFAULT_OUTSIDE)
        declareSettings({JSetting::integer("step", &Mistaken::step, 7, 0, 5)});
#elif defined(MISTAKE_BOUNDS_REVERSED)
        declareSettings({JSetting::real("factor", &Mistaken::factor, 0.5, 1, 0)});
#elif defined(MISTAKE_LIST_WITHOUT_LABELS)
        declareSettings({JSetting::choice("format", &Mistaken::step, {}, 0)});
#else
        declarePins({{"in", JIntegerData::id}}, {{"out", JIntegerData::id}});
#endif
    }
#if defined(MISTAKE_MISNAMED)
    const char* className() const override { return "Beta"; }
#else
    const char* className() const override { return "Mistaken"; }
#endif
    JObject* clone() const override { return new Mistaken(*this); }

#if defined(MISTAKE_STRAY_BROADCAST)
    // Output 5 is none of its own.
    void engine(int, JLinkObj&) override { broadcast(5); }
#endif

    int step = 0;
    double factor = 0;
};

}  // namespace

#if defined(MISTAKE_HOST_CLASS_NAME)
REGISTER_MODULE(Print);
#else
REGISTER_MODULE(Mistaken);
#endif
