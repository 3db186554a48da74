#pragma once

// Opens the host's protected side operations of a module class to a test,
// which compares a module's pins with what the host lays out itself.
template <typename Module>
class SideOperations : public Module {
public:
    using Module::bottomArea;
    using Module::bottomPoint;
    using Module::leftArea;
    using Module::leftPoint;
    using Module::rightArea;
    using Module::rightPoint;
    using Module::topArea;
    using Module::topPoint;
};
