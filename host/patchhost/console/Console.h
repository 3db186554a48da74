#pragma once

#include <string>
#include <string_view>

#include "patch/EditHistory.h"
#include "patch/PatchDocument.h"
#include "patch/PatchReader.h"

// The statements of `patchhost run --console`, read from stdin on the main
// thread while the patch runs. Every patch statement, and:
//   send MODULE.INPUT VALUE   deliver a value, parsed by the input's kind
//   get MODULE.OUTPUT         print "MODULE.OUTPUT VALUE"
//   props MODULE              print the module's properties, one a line
//   prop MODULE NAME VALUE    change a property through updateProperty
//   unlink FROM.OUT TO.IN     remove a link
//   remove MODULE             remove a module and its links
//   move MODULE X Y           move a module on the canvas
//   watch NAME                print the module's broadcasts from now on
//   save FILE, draw FILE      write the patch, or its SVG picture; a save
//                             to the patch's own file marks it saved, one
//                             to another file is a copy and leaves it unsaved;
//                             a save to the patch's own file that another
//                             program changed since is refused
//   save! FILE                a save even over that
//   help                      list these statements
//   quit
// Replies go to stdout, errors to stderr as "console:LINE: reason"; an error
// ends nothing. prop, unlink, remove and move are edits of the history,
// which the canvas can undo; the history hears of patch statements too.
class Console {
public:
    // patchFile: the file that the patch was read from.
    Console(PatchDocument& document, EditHistory& history, std::string patchFile,
            const std::vector<std::string>& pluginFolders);

    // Runs the next line; false once it was quit.
    bool runLine(std::string_view line);

private:
    // A console statement by its first word and what runs it: false with the reason.
    struct Statement {
        const char* word;
        bool (Console::*run)(const std::vector<JWord>& words, std::string& reason);
    };
    static const Statement statements[];

    // The pin of send (MODULE.INPUT VALUE) or get (MODULE.OUTPUT), with its
    // name as written: false with the usage, or with why it is none.
    bool findStatementPin(const std::vector<JWord>& words, const char* usage, bool isOutput,
                          JModuleObj*& module, int& pin, PatchPin& named, std::string& reason);
    bool send(const std::vector<JWord>& words, std::string& reason);
    bool get(const std::vector<JWord>& words, std::string& reason);
    bool props(const std::vector<JWord>& words, std::string& reason);
    bool prop(const std::vector<JWord>& words, std::string& reason);
    bool unlink(const std::vector<JWord>& words, std::string& reason);
    bool remove(const std::vector<JWord>& words, std::string& reason);
    bool move(const std::vector<JWord>& words, std::string& reason);
    bool watch(const std::vector<JWord>& words, std::string& reason);
    bool write(const std::vector<JWord>& words, std::string& reason);
    bool save(const std::string& file, bool overwrite, std::string& reason);
    bool help(const std::vector<JWord>& words, std::string& reason);
    // Sets quit_: runLine gives false from then on.
    bool quit(const std::vector<JWord>& words, std::string& reason);
    JModuleObj* findModule(const JWord& word, std::string& reason);

    PatchDocument& document_;
    EditHistory& history_;
    std::string patchFile_;
    PatchReader reader_;
    int lineNumber_ = 0;
    bool quit_ = false;
};
