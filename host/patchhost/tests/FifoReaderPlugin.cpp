// FifoReader, a plug-in of the tests alone: a value other than 0 on its input
// "enabled" reads the FIFO that its setting "fifo" names to its end, and sends
// what it read on "text". Until a writer comes and goes, the thread that
// delivered the value stays inside the module: the tests hold the host's
// thread in a module with it.
#include <cstdio>
#include <string>

#include "fundor/JPersistence.h"
#include "tarnel/JModuleObj.h"

namespace {

constexpr const char* fifoKey = "fifo";

class FifoReader : public JAddObj {
public:
    FifoReader() {
        inputCount = 1;
        outputCount = 1;
    }

    const char* className() const override { return "FifoReader"; }
    JObject* clone() const override { return new FifoReader(*this); }

    JString inputTag(int) override { return "enabled"; }
    JString outputTag(int) override { return "text"; }
    int inputType(int) override { return JIntegerData::id; }
    int outputType(int) override { return JStringData::id; }

    void engine(int, JLinkObj& link) override {
        if (link.fetch<int>() == 0) return;
        std::FILE* stream = std::fopen(fifo_, "r");
        if (!stream) return;
        std::string read;
        for (int c; (c = std::fgetc(stream)) != EOF;) read += static_cast<char>(c);
        std::fclose(stream);
        text_ = JString(read);
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, text_); }

protected:
    void writeContent(JOutputStream& out) override {
        JAddObj::writeContent(out);
        JObject::putObject(out, fifoKey, fifo_);
    }
    void readContent(JDictionary& in) override {
        JAddObj::readContent(in);
        if (auto* saved = dynamic_cast<JString*>(JObject::getObject(in, fifoKey))) fifo_ = *saved;
    }

private:
    JString fifo_;
    JString text_;
};

}  // namespace

REGISTER_MODULE(FifoReader);
