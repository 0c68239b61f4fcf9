/*
 * Counts how often each thread has entered COM and creates objects through a table of class
 * factories. CoCreateInstance needs an earlier CoInitialize on the same thread, while the table is
 * shared by all threads under registryMutex.
 */
#include "platform/mediagraph/com.h"

#include <mutex>
#include <vector>

#include "platform/mediagraph/filter_graph.h"

namespace halvera::mediagraph {

namespace {

struct ClassEntry {
    CLSID classId;
    ClassFactory factory;
};

std::mutex registryMutex;

std::vector<ClassEntry>& registry() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static std::vector<ClassEntry> classes{{CLSID_FilterGraph, &FilterGraph::create}};
    return classes;
}

thread_local int comEntries = 0;

}  // namespace

// Calls nest: two give S_OK and S_FALSE, and the thread has left only after two calls of
// CoUninitialize.
HRESULT CoInitialize(void*) { return comEntries++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (comEntries > 0) --comEntries;
}

HRESULT CoCreateInstance(const CLSID& classId, IUnknown* outer, uint32_t, const IID& iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (comEntries == 0) return CO_E_NOTINITIALIZED;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    ClassFactory factory = nullptr;
    {
        // The lock ends before the factory runs, because the mutex is not recursive and a factory
        // may itself create or register classes.
        std::lock_guard lock(registryMutex);
        for (const ClassEntry& entry : registry()) {
            if (entry.classId == classId) factory = entry.factory;
        }
    }
    if (factory == nullptr) return REGDB_E_CLASSNOTREG;
    return factory(iid, object);
}

ClassFactory registerClass(const CLSID& classId, ClassFactory factory) {
    std::lock_guard lock(registryMutex);
    auto& classes = registry();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->classId != classId) continue;
        const ClassFactory previous = it->factory;
        if (factory != nullptr) {
            // Replacing in place keeps one entry per class.
            it->factory = factory;
        } else {
            classes.erase(it);
        }
        return previous;
    }
    if (factory != nullptr) classes.push_back({classId, factory});
    return nullptr;
}

}  // namespace halvera::mediagraph
