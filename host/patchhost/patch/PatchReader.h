#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fundor/PatchFormat.h"
#include "fundor/PatchText.h"
#include "patch/PatchDocument.h"
#include "patch/SubpatchScope.h"

// Applies statements of the patch format (fundor/PatchText.h) to a document:
// loads the plug-ins, makes the modules, gives them their entries and links
// them. The patch file and the console both read through it, on the main
// thread. An entry that is read but will not do what it says (an unknown
// key, a port out of range) is kept, with a warning on stderr. A module
// whose code throws while it is made or given its settings is left out, with
// the line that says so on stderr, and so are the links that name it.
class PatchReader {
public:
    // fileName names the source in errors; plug-ins named without a path are
    // looked up in pluginFolders, in order.
    PatchReader(PatchDocument& document, std::string fileName, std::vector<std::string> pluginFolders);

    // Reads line number lineNumber of the source. False with
    // "FILE:LINE: reason" in error; the document is then as it was before.
    bool readLine(std::string_view line, int lineNumber, std::string& error);
    // Hands the entries read so far to the module whose content is being
    // read (its readContent). Its block stays open for more entries.
    void applyContent();

    // Reads a whole patch file into the document and applies its content.
    static bool readFile(PatchDocument& document, const std::string& path,
                         const std::vector<std::string>& pluginFolders, std::string& error);

    // Reads the document's file again in place of what the document holds,
    // and starts the patch: every module goes, closed as a remove closes it,
    // and the file's come. The file is read apart first: one that no longer
    // reads is refused with the reason, the patch running as it was. Holding
    // the patch lock, which the removes let go of while modules stop.
    static bool readFileAgain(PatchDocument& document, const std::string& path,
                              const std::vector<std::string>& pluginFolders, std::string& error);

    // Reads the statements of a patch file used as a class into the document
    // of one instance (or of its class's trial), within the scope: names get
    // its prefix, "$NAME" its values. Warnings go to stderr only if warns.
    static bool readSubpatch(PatchDocument& document, const SubpatchClass& subpatchClass, SubpatchScope scope,
                             const std::vector<std::string>& pluginFolders, bool warns, std::string& error);

    // The module and pin number of a MODULE.PIN word; false with the reason.
    static bool findPin(JPatch& patch, const JWord& word, bool isOutput, JModuleObj*& module, int& pin,
                        std::string& reason);
    // The same for the word read already, and for a pin that may be inside
    // an instance ("f1/inner.out"), to send to or read.
    static bool findPinInside(JPatch& patch, const PatchPin& named, bool isOutput, JModuleObj*& module,
                              int& pin, std::string& reason);

private:
    // readFile, which writes the warnings on stderr only if warns.
    static bool read(PatchDocument& document, const std::string& path,
                     const std::vector<std::string>& pluginFolders, bool warns, std::string& error);
    // False with "FILE:LINE: reason" in error.
    bool apply(const PatchLine& line, std::string& error);
    bool applyStatement(const PatchStatement& statement, int lineNumber, std::string& reason);
    // Applies the entries of the module before and closes its block.
    void endModule();
    // An entry of the current module; warning tells what is wrong with one
    // that is read all the same.
    bool applyEntry(const PatchEntry& entry, std::string& reason, std::string& warning);
    // Plug-in warnings (a class already registered) go to stderr as this line's.
    bool applyLoad(const PatchLoad& load, int lineNumber, std::string& reason);
    bool applyModule(const PatchModule& module, int lineNumber, std::string& reason);
    // The module of the statement, under its name in the scope: of a
    // registered class, or an instance of a patch file's class, not yet
    // read. Null with the reason; threw when the class's code threw.
    std::unique_ptr<JModuleObj> makeModuleOf(const PatchModule& statement, int lineNumber, bool& threw,
                                             std::string& reason);
    // A registered class that a patch file of its name would be: the file is
    // named once, in a warning, as not used.
    void warnOfUnusedFile(const std::string& className, int lineNumber);
    // An instance of a patch file's class reads its patch once it has its
    // settings; false when it does not read, the module then left out.
    bool buildInstance(JModuleObj& module);
    bool applyLink(const PatchLink& link, int lineNumber, std::string& reason);
    // Takes the module being read out of the patch: what it threw, in fault,
    // is said as the line of its module statement.
    void leaveOut(const std::string& fault);
    // "FILE:LINE: reason", its control bytes escaped.
    std::string lineError(int lineNumber, const std::string& reason) const;
    // Writes "FILE:LINE: warning" on stderr.
    void warn(int lineNumber, const std::string& warning) const;

    PatchDocument& document_;
    std::string fileName_;
    std::vector<std::string> pluginFolders_;
    // The module whose indented entries are being read, or null; the line
    // of its module statement.
    JModuleObj* current_ = nullptr;
    int currentLine_ = 0;
    // The entries being read belong to a module that was left out.
    bool skippingEntries_ = false;
    // The modules left out, by name.
    std::set<std::string> leftOut_;
    // What a new module of its class writes: the defaults under the entries.
    JDictionary currentDefaults_;
    bool contentPending_ = false;
    bool warns_ = true;
    // Where the statements are read: at the top, or inside an instance.
    SubpatchScope scope_;
    // The registered classes whose names were looked for as patch files.
    std::set<std::string> classesLookedFor_;
};
