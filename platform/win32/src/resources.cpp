// Module registry and resource lookup.
#include "win32/resources.h"
#include "win32/exports.h"
#include "win32/kernel.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace
{

using kel::rc::Module;
using kel::rc::ResName;

// One per module, never deleted. A module handle is the address of its Entry, so a handle stays
// valid for the life of the process even after the module is freed or unregistered.
struct Entry
{
    std::string name; // normalised: lower case, no directory, prefix or extension
    // Null until a resource table is registered or taken from a loaded library, and null again
    // after UnregisterModule, or after FreeLibrary closes the library.
    const Module* table = nullptr;
    // Only LoadLibrary sets this, to the dlopen handle. FreeLibrary closes it and clears it once
    // refs reaches zero.
    void* dl = nullptr;
    // Raised by each successful LoadLibrary and lowered by FreeLibrary, never below zero.
    int refs = 0;
    // At most one entry is main. MainEntry creates it on first need, and a null handle resolves to
    // it.
    bool main = false;
};

// What an HRSRC points at.
struct Record
{
    // DropRecords compares this to find the records of a module that is going away.
    const Entry* module;
    const void* data; // nullptr once the module is gone
    size_t size;
};

// Every field is read and written only under mutex.
struct Registry
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Entry>> entries; // never shrinks: handles stay valid
    std::deque<Record> records;                  // never shrinks: HRSRC values stay valid
    // Lets repeated FindResource calls for the same resource return the same HRSRC. Entries leave
    // the map when their module is dropped, so a reloaded module gets fresh records.
    std::map<const void*, Record*> recordByData;
};

// Never destroyed: static destructors of modules may still unregister during exit.
Registry& Reg()
{
    // Initialising a function-local static is thread-safe, so the first caller on any thread
    // builds the registry exactly once.
    static Registry* registry = new Registry;
    return *registry;
}

char Lower(char c)
{
    // ASCII only: bytes outside A to Z, including cp1252 letters above 0x7F, are left unchanged.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// "C:\\x\\dlgpack.dll", "dlgpack", "libdlgpack.so" -> "dlgpack".
std::string NormalizeName(std::string_view file)
{
    // Both separators are accepted, so Windows and POSIX paths reduce alike.
    size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    // Only ".so" names lose a "lib" prefix, and only when something follows it. "libFoo.SO"
    // becomes "foo", but "lib.so" stays "lib". The prefix test is case-sensitive, unlike the
    // suffix test. Other extensions are kept: "a.txt" stays "a.txt".
    if (EndsWithNoCase(file, ".so"))
    {
        file.remove_suffix(3);
        if (file.size() > 3 && file.substr(0, 3) == "lib")
            file.remove_prefix(3);
    }
    else if (EndsWithNoCase(file, ".dll") || EndsWithNoCase(file, ".exe"))
        file.remove_suffix(4);
    std::string out(file);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

// Turns every character that is not an ASCII letter or digit into '_', so "dlg-pack" gives
// "kel_rc_module_dlg_pack".
std::string CIdentifier(std::string prefix, const std::string& name)
{
    for (char c : name)
        prefix += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
    return prefix;
}

// The symbol a generated resource file exports for its module: kel_rc_module_<name>.
std::string ModuleSymbol(const std::string& name)
{
    return CIdentifier("kel_rc_module_", name);
}

// The symbol a library's generated export table is reached by: kel_exports_<name>.
std::string ExportTableSymbol(const std::string& name)
{
    return CIdentifier("kel_exports_", name);
}

// Finds the executable through the Linux /proc link. readlink does not add a terminator, so n
// bounds the string. On failure this gives ".", so libraries are then looked up relative to the
// working directory.
std::string ExecutableDir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Caller holds the lock.
Entry* MainEntry(Registry& reg)
{
    for (auto& e : reg.entries)
        if (e->main)
            return e.get();
    reg.entries.push_back(std::make_unique<Entry>());
    reg.entries.back()->main = true;
    return reg.entries.back().get();
}

// An empty name never matches, so the nameless main entry cannot be found by name. The first match
// in creation order wins.
Entry* FindByName(Registry& reg, const std::string& name)
{
    for (auto& e : reg.entries)
        if (!name.empty() && e->name == name)
            return e.get();
    return nullptr;
}

// Caller holds the lock. NULL is the main module; unknown handles give nullptr.
Entry* Resolve(Registry& reg, HINSTANCE h)
{
    if (h == nullptr)
        return MainEntry(reg);
    for (auto& e : reg.entries)
        if (reinterpret_cast<HINSTANCE>(e.get()) == h)
            return e.get();
    return nullptr;
}

HMODULE ToHandle(Entry* e)
{
    return reinterpret_cast<HMODULE>(e);
}

// The lock covers only the lookup. The table pointer is used after it is released.
const Module* TableOf(HINSTANCE h)
{
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    Entry* e = Resolve(reg, h);
    return e ? e->table : nullptr;
}

// The records stay in the deque, so outstanding HRSRC values still resolve to a Record.
// ResolveRecord then sees null data and reports an invalid handle.
void DropRecords(Registry& reg, const Entry* e)
{
    for (auto it = reg.recordByData.begin(); it != reg.recordByData.end();)
    {
        if (it->second->module == e)
        {
            it->second->data = nullptr;
            it->second->size = 0;
            it = reg.recordByData.erase(it);
        }
        else
            ++it;
    }
}

bool IsIntResource(LPCSTR name)
{
    return IS_INTRESOURCE(name);
}

// A query matches MAKEINTRESOURCE ids, "#123" and names (case-insensitive, as Windows upper-cases them).
bool Matches(const ResName& rn, LPCSTR query)
{
    if (query == nullptr)
        return false;
    // A MAKEINTRESOURCE query carries its id in the pointer value itself.
    if (IsIntResource(query))
        return rn.IsId() && rn.id == uint32_t(reinterpret_cast<uintptr_t>(query));
    if (query[0] == '#' && query[1] != '\0')
    {
        uint32_t id = 0;
        for (const char* p = query + 1; *p; ++p)
        {
            if (*p < '0' || *p > '9')
                return false;
            id = id * 10 + uint32_t(*p - '0');
        }
        return rn.IsId() && rn.id == id;
    }
    return !rn.IsId() && EqualNoCase(rn.name, query);
}

// Returns the first match in table order. T must have a ResName member called name.
template <class T> const T* FindIn(const T* items, size_t count, LPCSTR name)
{
    for (size_t i = 0; i < count; ++i)
        if (Matches(items[i].name, name))
            return &items[i];
    return nullptr;
}

// Group and single icon/cursor types are one entry here: the file holds both.
uint32_t CanonicalType(uint32_t type)
{
    if (type == 3)
        return 14; // RT_ICON -> RT_GROUP_ICON
    if (type == 1)
        return 12; // RT_CURSOR -> RT_GROUP_CURSOR
    return type;
}

bool TypeMatches(const ResName& type, LPCSTR query)
{
    if (query != nullptr && IsIntResource(query) && type.IsId())
        return CanonicalType(type.id) == CanonicalType(uint32_t(reinterpret_cast<uintptr_t>(query)));
    return Matches(type, query);
}

} // namespace

namespace kel::rc
{

// Returns false only when the slot already holds a different table. Registering the same table
// twice is a no-op that returns true. An entry left without a table, for example one made by
// LoadLibrary before its registrar ran, adopts the new table. A main module's name replaces the
// empty one.
bool RegisterModule(const Module* module)
{
    if (module == nullptr || module->name == nullptr)
        return false;
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    std::string name = NormalizeName(module->name);
    Entry* e = module->isMain ? MainEntry(reg) : FindByName(reg, name);
    if (e != nullptr)
    {
        if (e->table == module)
            return true;
        if (e->table != nullptr)
            return false;
        e->table = module;
        e->name = name;
        return true;
    }
    reg.entries.push_back(std::make_unique<Entry>());
    reg.entries.back()->name = name;
    reg.entries.back()->table = module;
    return true;
}

// The entry itself is kept so handles stay valid, and its records are dropped with the table.
void UnregisterModule(const Module* module)
{
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    for (auto& e : reg.entries)
        if (e->table == module)
        {
            e->table = nullptr;
            DropRecords(reg, e.get());
        }
}

const Dialog* FindDialog(HINSTANCE hInstance, LPCSTR name)
{
    const Module* m = TableOf(hInstance);
    return m ? FindIn(m->dialogs, m->dialogCount, name) : nullptr;
}

const Menu* FindMenu(HINSTANCE hInstance, LPCSTR name)
{
    const Module* m = TableOf(hInstance);
    return m ? FindIn(m->menus, m->menuCount, name) : nullptr;
}

const AccelTable* FindAccelerators(HINSTANCE hInstance, LPCSTR name)
{
    const Module* m = TableOf(hInstance);
    return m ? FindIn(m->accelerators, m->acceleratorCount, name) : nullptr;
}

const Toolbar* FindToolbar(HINSTANCE hInstance, LPCSTR name)
{
    const Module* m = TableOf(hInstance);
    return m ? FindIn(m->toolbars, m->toolbarCount, name) : nullptr;
}

const Binary* FindBinary(HINSTANCE hInstance, LPCSTR name, LPCSTR type)
{
    const Module* m = TableOf(hInstance);
    if (m == nullptr)
        return nullptr;
    for (size_t i = 0; i < m->binaryCount; ++i)
        if (TypeMatches(m->binaries[i].type, type) && Matches(m->binaries[i].name, name))
            return &m->binaries[i];
    return nullptr;
}

// lower_bound needs the module's strings sorted by ascending id.
bool FindString(HINSTANCE hInstance, UINT id, std::string_view* text)
{
    const Module* m = TableOf(hInstance);
    if (m == nullptr)
        return false;
    const StringEntry* end = m->strings + m->stringCount;
    const StringEntry* it =
        std::lower_bound(m->strings, end, id, [](const StringEntry& s, UINT v) { return s.id < v; });
    // Windows string tables cannot hold an empty string: it reads as missing.
    if (it == end || it->id != id || it->length == 0)
        return false;
    if (text != nullptr)
        *text = std::string_view(it->text, it->length);
    return true;
}

// A null handle is refused here, although Resolve would map it to the main module.
bool IsModuleHandle(HINSTANCE hInstance)
{
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    return hInstance != nullptr && Resolve(reg, hInstance) != nullptr;
}

// A null handle gives the main module's name, which stays empty until a main module registers.
std::string GetModuleName(HINSTANCE hInstance)
{
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    Entry* e = Resolve(reg, hInstance);
    return e ? e->name : std::string();
}

// Returns a snapshot taken under the lock. Entries without a table are skipped.
std::vector<RegisteredModule> RegisteredModules()
{
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    std::vector<RegisteredModule> out;
    for (auto& e : reg.entries)
        if (e->table != nullptr)
            out.push_back({ToHandle(e.get()), e->table});
    return out;
}

} // namespace kel::rc

// The reference count is not changed. A null name creates the main entry if it does not exist yet.
// A known name whose module is neither registered, loaded nor main counts as not found.
HMODULE GetModuleHandle(LPCSTR lpModuleName)
{
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    if (lpModuleName == nullptr)
        return ToHandle(MainEntry(reg));
    Entry* e = FindByName(reg, NormalizeName(lpModuleName));
    if (e == nullptr || (e->table == nullptr && e->dl == nullptr && !e->main))
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ToHandle(e);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    return GetModuleHandle(lpModuleName);
}

// A module that is already registered, loaded or main only gains a reference. Otherwise
// "C:\\x\\dlgpack.dll" is loaded from "<exe dir>/libdlgpack.so".
HMODULE LoadLibrary(LPCSTR lpLibFileName)
{
    if (lpLibFileName == nullptr || *lpLibFileName == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string name = NormalizeName(lpLibFileName);
    Registry& reg = Reg();
    {
        std::lock_guard lock(reg.mutex);
        Entry* e = FindByName(reg, name);
        if (e != nullptr && (e->table != nullptr || e->dl != nullptr || e->main))
        {
            ++e->refs;
            return ToHandle(e);
        }
    }

    // Not linked in: load the shared library. Its static registrar may register the module while
    // dlopen runs, so no lock is held here.
    const std::string path = ExecutableDir() + "/lib" + name + ".so";
    // A missing file fails here with the same error dlopen failure gives.
    if (access(path.c_str(), F_OK) != 0)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so GetProcAddress must
    // search this handle.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    using ModuleFn = const Module* (*)();
    // Null when the library does not export the symbol. Then only its own registrar can supply a
    // table.
    auto fn = reinterpret_cast<ModuleFn>(dlsym(dl, ModuleSymbol(name).c_str()));

    // The lock is retaken because a registrar or another thread may have created the entry while
    // dlopen ran.
    std::lock_guard lock(reg.mutex);
    Entry* e = FindByName(reg, name);
    if (e == nullptr)
    {
        reg.entries.push_back(std::make_unique<Entry>());
        e = reg.entries.back().get();
        e->name = name;
    }
    // The library's registrar reaches our registry only when it shares this layer with us.
    if (e->table == nullptr && fn != nullptr)
        e->table = fn();
    if (e->dl != nullptr)
        dlclose(dl); // another thread loaded it meanwhile; dlopen counted twice
    else
        e->dl = dl;
    ++e->refs;
    return ToHandle(e);
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    return LoadLibrary(lpLibFileName);
}

HMODULE LoadLibraryEx(LPCSTR lpLibFileName, HANDLE, DWORD)
{
    return LoadLibrary(lpLibFileName);
}

HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    return LoadLibraryEx(lpLibFileName, hFile, dwFlags);
}

// A library that was never loaded through dlopen, such as one linked in or the main module, only
// loses a reference and is never unloaded. A null handle is refused here.
BOOL FreeLibrary(HMODULE hLibModule)
{
    Registry& reg = Reg();
    void* toClose = nullptr;
    {
        std::lock_guard lock(reg.mutex);
        Entry* e = hLibModule ? Resolve(reg, hLibModule) : nullptr;
        if (e == nullptr)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (e->refs > 0)
            --e->refs;
        if (e->refs == 0 && e->dl != nullptr)
        {
            e->table = nullptr;
            DropRecords(reg, e);
            toClose = e->dl;
            e->dl = nullptr;
        }
    }
    if (toClose != nullptr)
        dlclose(toClose); // its static destructors may unregister: no lock held
    return TRUE;
}

// A module without a dlopen handle is searched in the global scope through RTLD_DEFAULT.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (lpProcName == nullptr)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* handle = nullptr;
    std::string module;
    {
        Registry& reg = Reg();
        std::lock_guard lock(reg.mutex);
        Entry* e = hModule ? Resolve(reg, hModule) : nullptr;
        if (e == nullptr)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        handle = e->dl ? e->dl : RTLD_DEFAULT;
        module = e->name;
    }
    std::string name;
    if (IS_INTRESOURCE(lpProcName))
    {
        // By ordinal: through the library's export table.
        const WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpProcName));
        using TableFn = const kel::ExportTable* (*)();
        auto fn = reinterpret_cast<TableFn>(dlsym(handle, ExportTableSymbol(module).c_str()));
        const kel::ExportTable* table = fn ? fn() : nullptr;
        for (size_t i = 0; table != nullptr && ordinal != 0 && i < table->count; ++i)
            if (table->entries[i].ordinal == ordinal)
                name = table->entries[i].name;
        if (name.empty())
        {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        // name outlives this block, so the pointer stays valid until the dlsym below.
        lpProcName = name.c_str();
    }
    void* sym = dlsym(handle, lpProcName);
    if (sym == nullptr)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

// Copies at most cchBufferMax - 1 bytes and always adds a terminator. The result is the number of
// bytes copied: "Hello" into a buffer of 4 gives "Hel" and 3.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    if (lpBuffer == nullptr || cchBufferMax <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view text;
    if (!kel::rc::FindString(hInstance, uID, &text))
    {
        lpBuffer[0] = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    size_t n = std::min(text.size(), size_t(cchBufferMax - 1));
    std::memcpy(lpBuffer, text.data(), n);
    lpBuffer[n] = '\0';
    return int(n);
}

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    return LoadString(hInstance, uID, lpBuffer, cchBufferMax);
}

// A null hModule means the main module. Integer types pick a structured table, and the size
// reported for it is the size of its struct. String types and other ids fall through to the
// binaries.
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    Registry& reg = Reg();
    const Entry* owner = nullptr;
    const Module* m = nullptr;
    {
        std::lock_guard lock(reg.mutex);
        Entry* e = Resolve(reg, hModule);
        if (e == nullptr)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        owner = e;
        m = e->table;
    }
    const void* data = nullptr;
    size_t size = 0;
    if (m != nullptr)
    {
        // A string type maps to 0, which no case handles, so it reaches FindBinary.
        uintptr_t type = IS_INTRESOURCE(lpType) ? reinterpret_cast<uintptr_t>(lpType) : 0;
        switch (type)
        {
        case 5: // RT_DIALOG
            data = FindIn(m->dialogs, m->dialogCount, lpName), size = sizeof(kel::rc::Dialog);
            break;
        case 4: // RT_MENU
            data = FindIn(m->menus, m->menuCount, lpName), size = sizeof(kel::rc::Menu);
            break;
        case 9: // RT_ACCELERATOR
            data = FindIn(m->accelerators, m->acceleratorCount, lpName), size = sizeof(kel::rc::AccelTable);
            break;
        case 241: // RT_TOOLBAR
            data = FindIn(m->toolbars, m->toolbarCount, lpName), size = sizeof(kel::rc::Toolbar);
            break;
        default:
            // FindBinary resolves hModule again under its own lock.
            if (const kel::rc::Binary* b = kel::rc::FindBinary(hModule, lpName, lpType))
                data = b->bytes, size = b->size;
            break;
        }
    }
    if (data == nullptr)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(reg.mutex);
    // The same data pointer always gives back the same HRSRC while its module stays registered.
    auto it = reg.recordByData.find(data);
    if (it == reg.recordByData.end())
    {
        // push_back on a deque never moves existing elements, so the Record pointers stored in the
        // map stay valid.
        reg.records.push_back(Record{owner, data, size});
        it = reg.recordByData.emplace(data, &reg.records.back()).first;
    }
    return reinterpret_cast<HRSRC>(it->second);
}

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    return FindResource(hModule, lpName, lpType);
}

namespace
{
// The linear scan checks that h is one of the records. A dropped record gives nullptr. The
// returned pointer stays usable after unlocking because the deque never shrinks.
const Record* ResolveRecord(HRSRC h)
{
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    for (const Record& r : reg.records)
        if (reinterpret_cast<HRSRC>(const_cast<Record*>(&r)) == h)
            return r.data ? &r : nullptr;
    return nullptr;
}
} // namespace

// The HGLOBAL is the resource data pointer itself. The module argument is ignored because the
// record already knows its owner.
HGLOBAL LoadResource(HMODULE, HRSRC hResInfo)
{
    const Record* r = ResolveRecord(hResInfo);
    if (r == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(r->data);
}

// Returns the handle unchanged, since LoadResource already hands out the data address.
LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo)
{
    const Record* r = ResolveRecord(hResInfo);
    if (r == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(r->size);
}

// Nothing is allocated per resource, so there is nothing to free. The result is always FALSE.
BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}
