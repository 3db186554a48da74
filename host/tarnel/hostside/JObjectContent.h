#pragma once

class JObject;
class JOutputStream;
class JDictionary;

// An object's writeContent and readContent, which JObject keeps protected
// from everyone but the host: the saving and reading of a module's settings.
// Unguarded: the host calls a module's through writeModuleContent and
// readModuleContent (hostside/GuardedCalls.h).
void saveContent(JObject& object, JOutputStream& out);
void loadContent(JObject& object, JDictionary& in);
