#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "fundor/JString.h"
#include "tarnel/JModuleObj.h"

// The text file module: a non-zero value on "enabled" opens the file that
// fileName names (a regular file only: see openRegularFile), tells on
// "file_is_open" whether that worked, reads the whole file into one string,
// sends it on "text" and closes the file. A tick reads one more line while a
// file is open, which happens only when the tick comes back into the module
// during one of the enabled path's broadcasts.
//
// Threads. The module has no thread and takes no lock. Every operation runs
// on the thread that calls it: the host's thread, or whichever thread
// delivers a value into an input. engine() may be entered again on that
// thread while one of the module's own broadcasts is under way; nothing
// else may run two operations at once.
//
// The library exports the whole class, so other plug-ins may build on it.
class __attribute__((visibility("default"))) JTextTapObj : public JAddObj {
public:
    // Pins, numbered as the host numbers them.
    static constexpr int fileNameInput = 0;
    static constexpr int enabledInput = 1;
    static constexpr int tickInput = 2;
    static constexpr int textOutput = 0;
    static constexpr int fileIsOpenOutput = 1;

    // Holds one piece read from the file with its NUL.
    static constexpr int lineBufferSize = 10000;

    JTextTapObj();
    // The copy has no open file: a file is never shared.
    JTextTapObj(const JTextTapObj& other);
    // Takes everything but the file, which stays as it was.
    JTextTapObj& operator=(const JTextTapObj& other);
    ~JTextTapObj() override;

    const char* className() const override;
    // A heap copy the host owns, or null when memory for it cannot be had.
    JObject* clone() const override;

    // The property sheet (host's thread): one entry, "fileName", without
    // the framework's own. A new name opens nothing; it is used by the next
    // value on "enabled". The setting is declared (JTextTapObj.cpp), and so
    // are the pins and their rows (JTextTapPins.cpp).
    JArray getProperties() override;
    bool updateProperty(JProperty& property) override;
    // fileName, for the host to check when the patch starts.
    JString fileToRead() override;

    // Draws fileName, or "TextFile" while it is empty.
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override;
    // Hands "text" or "file_is_open" to a receiver (the delivering thread).
    void access(int output, JLinkObj& link, const JDataType& data) override;
    // True while the input has no link: each input takes one.
    bool inputAllowed(int input) override;

    // A value arrives (the delivering thread). Broadcasts synchronously, and
    // so returns only after every receiver has reacted; the file it opens is
    // closed again before it returns.
    void engine(int input, JLinkObj& link) override;

private:
    // The pins, each with its tag, kind and row (JTextTapPins.cpp).
    static std::vector<JPin> inputPins();
    static std::vector<JPin> outputPins();

    // Closes the file it owns.
    struct FileCloser {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };

    // The host's string constructor mode for a line just read, and for all
    // other texts of the module.
    static constexpr int lineTextMode = 2;
    static constexpr int plainTextMode = 0;

    // Reads the next piece of stream into lineBuffer: a line, or the part of
    // a long line that fits. False at the end of the file or on an error.
    bool readLine(std::FILE* stream);
    // Sends the piece in lineBuffer on "text".
    void processLine();
    // Reads file from where it stands to its end and sends all of it on
    // "text" as one string. text keeps its value and nothing is sent on
    // "text" when the read does not come whole: a file that cannot be read
    // to its end is closed and 0 is sent on "file_is_open"; a read that
    // runs out of memory, or that goes on past any file's end (a file
    // that grows as fast as it is read), is abandoned and sends nothing.
    void tapFile();

    JString fileName;
    int enabled = 0;
    int tick = 0;
    JString text;
    int fileIsOpen = 0;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::array<char, lineBufferSize> lineBuffer{};
};
