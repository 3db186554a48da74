#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "patch/SubpatchClass.h"
#include "patch/SubpatchScope.h"
#include "tarnel/JInnerPatch.h"
#include "tarnel/JModuleObj.h"
#include "tarnel/JValue.h"

struct PatchDocument;
class JInletObj;

// A new module of the document under the name: of a registered class, or
// an instance of a patch file's class found from the document's file, read
// with its defaults. Null with the reason, as JPatch::add. Holding the
// patch lock.
JModuleObj* addModuleOfClass(PatchDocument& document, const std::string& name, const std::string& className,
                             std::string& reason);

// A module of a patch file's class: it runs its own copy of the file's
// patch, whose modules are named "NAME/INNER". Its inputs are the file's
// Inlets, its outputs its Outlets, its settings the file's "setting" lines;
// "$NAME" in the file's settings takes the instance's value. Every call
// comes on the host's thread or under the patch lock, as a module's do.
class SubpatchObj : public JAddObj, public JInnerPatch {
public:
    // An instance of the class, read within the outer scope (whose chain
    // ends at the file that uses it). It has no patch until build().
    SubpatchObj(std::shared_ptr<const SubpatchClass> subpatchClass, const SubpatchScope& outer,
                std::vector<std::string> pluginFolders);
    // A copy has the class and the settings, and no patch of its own.
    SubpatchObj(const SubpatchObj& other);
    ~SubpatchObj() override;

    const char* className() const override { return class_->name.c_str(); }
    JObject* clone() const override { return new SubpatchObj(*this); }
    const SubpatchClass& subpatchClass() const { return *class_; }
    // The value of a setting of the class, which "$NAME" stands for.
    JValue settingValue(const std::string& name) const;
    void setSettingValue(const std::string& name, const JValue& value);

    // The scope its class's file is read in, at its defaults, as a trial of
    // the class reads it.
    SubpatchScope classScope() const;
    // An edit of the class's file changed the class, whose pins are the same:
    // the next build() reads it.
    void followClass(std::shared_ptr<const SubpatchClass> subpatchClass) {
        class_ = std::move(subpatchClass);
    }

    // Reads the class's patch anew with the settings of now, under the
    // instance's name; the patch it had goes (closed, as a remove closes),
    // and the new one starts if the instance has. False with the reason,
    // the patch it had kept.
    bool build(std::string& error);
    JPatch* innerPatch() override;

    void engine(int input, JLinkObj& link) override;
    void access(int output, JLinkObj& link, const JDataType& data) override;
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override;
    void start() override;
    void close() override;
    // A setting changed on the sheet reads the patch again.
    bool updateProperty(JProperty& property) override;

protected:
    // Settings that an edit gives a built instance (an undo) read it again.
    void readContent(JDictionary& in) override;

private:
    std::shared_ptr<const SubpatchClass> class_;
    SubpatchScope outer_;
    std::vector<std::string> pluginFolders_;
    std::map<std::string, JValue> values_;
    std::unique_ptr<PatchDocument> inner_;
    std::vector<JInletObj*> inlets_;
    // What each output last sent, for the receivers' access().
    std::vector<JValue> outputValues_;
};
