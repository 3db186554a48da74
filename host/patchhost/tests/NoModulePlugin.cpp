// A library that loads like a plug-in but registers no class.
extern "C" int noModulePlugin() { return 0; }
