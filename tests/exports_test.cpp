// The libraries' exports: the dynamic symbol table (read with nm on ELF
// systems, from the loaded DLL's export directory on Windows), demangled, must
// hold exactly the public functions and nothing else. The module: the marker
// and the predicates' instantiations for the three arithmetic kinds. The
// cascade: the functions that its header declares.

#include <cxxabi.h>
#include <gtest/gtest.h>

#include "WindowsApi.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZELExpCascade.h"
#include "ZELExpQuadraticNumber.h"

namespace {

struct Symbol {
    char type;            // nm's letter: T, W, i for code; B, D, R, V, ... for data
    std::string mangled;
    std::string name;     // demangled, or the plain name
};

std::string Demangle(const std::string& mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : mangled;
}

#if defined(_WIN32)
bool CanReadExports() { return true; }  // the export directory is read in process

// The section of the mapped image that holds the address `rva`, or null.
const IMAGE_SECTION_HEADER* SectionOf(const IMAGE_NT_HEADERS* headers, DWORD rva) {
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        const DWORD size = section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
        if (rva >= section->VirtualAddress && rva - section->VirtualAddress < size) return section;
    }
    return nullptr;
}

// The named exports of the loaded DLL that holds the code at `inside`, typed
// like nm: T for an address in an executable section, D for other data, and I
// for a forwarder to another DLL. `path` only names it in messages.
std::vector<Symbol> DefinedDynamicSymbols(const std::string& path, const void* inside, bool& ok) {
    std::vector<Symbol> symbols;
    HMODULE module = nullptr;
    ok = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(inside), &module) != 0;
    if (!ok) {
        ADD_FAILURE() << "the DLL is not loaded (" << path << ")";
        return symbols;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ok = dos->e_magic == IMAGE_DOS_SIGNATURE && headers->Signature == IMAGE_NT_SIGNATURE &&
         directory.VirtualAddress != 0;
    if (!ok) return symbols;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const std::string mangled = reinterpret_cast<const char*>(base + names[i]);
        const DWORD rva = functions[ordinals[i]];
        char type = 'D';
        if (rva >= directory.VirtualAddress && rva - directory.VirtualAddress < directory.Size) {
            type = 'I';
        } else if (const IMAGE_SECTION_HEADER* section = SectionOf(headers, rva)) {
            if (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) type = 'T';
        }
        symbols.push_back(Symbol{type, mangled, Demangle(mangled)});
    }
    return symbols;
}
#else
bool CanReadExports() { return std::system("command -v nm > /dev/null 2>&1") == 0; }

// The defined dynamic symbols of the shared library at `path`.
std::vector<Symbol> DefinedDynamicSymbols(const std::string& path, const void*, bool& ok) {
    std::vector<Symbol> symbols;
    const std::string command = "nm -D --defined-only '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ok = pipe != nullptr;
    if (!ok) return symbols;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream in(line);
        std::string address, type, mangled;
        // Lines are "address type name"; some symbols (absolute ones) may lack
        // an address on some versions, so take the last two fields.
        std::vector<std::string> fields;
        for (std::string f; in >> f;) fields.push_back(f);
        if (fields.size() < 2) continue;
        mangled = fields.back();
        type = fields[fields.size() - 2];
        if (type.size() != 1) {
            ADD_FAILURE() << "unexpected nm line: " << line;
            continue;
        }
        // Versioned names ("name@@VERS") keep their version out of the name.
        const std::string bare = mangled.substr(0, mangled.find('@'));
        symbols.push_back(Symbol{type[0], mangled, Demangle(bare)});
    }
    ok = pclose(pipe) == 0;
    return symbols;
}

#endif

// 'i' is an ELF indirect function; a Windows forwarder ('I') is not code here.
bool IsCode(char type) { return type == 'T' || type == 't' || type == 'W' || type == 'w' || type == 'i'; }

// Code inside each library, to find its DLL on Windows.
const void* ModuleCode() { return reinterpret_cast<const void*>(&VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber); }
const void* CascadeCode() { return reinterpret_cast<const void*>(&ZELExpCascade::SelectedInstructionSet); }

// The code symbols of a library and its other exports, "type name".
void Exports(const std::vector<Symbol>& symbols, std::set<std::string>* functions, std::vector<std::string>* others) {
    for (const Symbol& s : symbols) {
        if (IsCode(s.type)) {
            // A constructor's complete and base variants demangle alike: a set.
            functions->insert(s.name);
        } else {
            others->push_back(std::string(1, s.type) + " " + s.name);
        }
    }
}

std::set<std::string> ExpectedFunctions() {
    std::set<std::string> expected = {"VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber"};
    for (const std::string kind : {"ZELExpDynamic", "ZELExpInterval", "ZELExpFloatRingExtensionTS"}) {
        const std::string q = "ZELExpQuadraticNumber<" + kind + "> const&";
        const std::string r = "ZELExpRationalNumber<" + kind + "> const&";
        const std::string t = kind + " const&";
        const std::string compare = "ZELExpSign_t const ZELExpCompareNumbers<" + kind + ">(";
        expected.insert(compare + r + ", " + r + ")");
        expected.insert(compare + r + ", " + t + ")");
        expected.insert(compare + q + ", " + t + ")");
        expected.insert(compare + q + ", " + r + ")");
        expected.insert(compare + q + ", " + q + ")");
        expected.insert("ZELExpSign_t SignOf<" + kind + ">(" + q + ")");
        expected.insert("ZELExpQuadraticNumber<" + kind + "> MultiplyByScalar<" + kind + ">(" + q + ", " + t +
                        ", ZELExpSign_t)");
    }
    expected.insert("double ToDouble<ZELExpDynamic>(ZELExpQuadraticNumber<ZELExpDynamic> const&)");
    expected.insert("double ToDouble<ZELExpInterval>(ZELExpQuadraticNumber<ZELExpInterval> const&)");
    // the exact kind's conversion is an ordinary function, not a template
    expected.insert("ToDouble(ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> const&)");
    return expected;
}

TEST(ModuleExports, ExactlyTheExpectedFunctions) {
    if (!CanReadExports()) GTEST_SKIP() << "nm is not installed";
    bool ok = false;
    const std::vector<Symbol> symbols = DefinedDynamicSymbols(ZELEXP_MODULE_PATH, ModuleCode(), ok);
    ASSERT_TRUE(ok) << "nm failed on " << ZELEXP_MODULE_PATH;

    std::set<std::string> functions;
    std::vector<std::string> others;
    Exports(symbols, &functions, &others);
    const std::set<std::string> expected = ExpectedFunctions();
    // The count as src/ZELExpQuadraticNumber.exports states it.
    ASSERT_EQ(expected.size(), std::size_t{ZELEXP_MODULE_EXPORT_COUNT});
    for (const std::string& name : expected) EXPECT_EQ(functions.count(name), 1u) << "missing: " << name;
    for (const std::string& name : functions) EXPECT_EQ(expected.count(name), 1u) << "unexpected: " << name;
    // Nothing but code leaves the module either: no data, no toolchain symbols.
    for (const std::string& other : others) ADD_FAILURE() << "unexpected non-function export: " << other;
}

TEST(ModuleExports, MarkerIsUndecoratedAndReturnsOne) {
    if (CanReadExports()) {
        bool ok = false;
        const std::vector<Symbol> symbols = DefinedDynamicSymbols(ZELEXP_MODULE_PATH, ModuleCode(), ok);
        ASSERT_TRUE(ok);
        bool found = false;
        for (const Symbol& s : symbols)
            if (s.mangled == "VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber") found = IsCode(s.type);
        EXPECT_TRUE(found) << "the marker is not exported under its plain name";
    }
    EXPECT_EQ(VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber(), 1);
}

TEST(ModuleExports, NoTemplateConversionForTheExactKind) {
    if (!CanReadExports()) GTEST_SKIP() << "nm is not installed";
    bool ok = false;
    const std::vector<Symbol> symbols = DefinedDynamicSymbols(ZELEXP_MODULE_PATH, ModuleCode(), ok);
    ASSERT_TRUE(ok);
    for (const Symbol& s : symbols)
        EXPECT_EQ(s.name.find("ToDouble<ZELExpFloatRingExtensionTS>"), std::string::npos) << s.name;
}

#if defined(_WIN32)
// Callers load the module by its plain name.
TEST(ModuleExports, DllCarriesItsPlainName) {
    HMODULE module = nullptr;
    ASSERT_NE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber), &module),
              0);
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
    std::string name = path;
    name = name.substr(name.find_last_of("\\/") + 1);
    EXPECT_EQ(name, "ZELExpQuadraticNumber.dll");
    EXPECT_EQ(GetModuleHandleA("ZELExpIntervalArithmetic.dll") != nullptr, true);
    EXPECT_EQ(GetModuleHandleA("ZELExpExactArithmetic.dll") != nullptr, true);
}
#endif

// The cascade's public functions, as its header declares them.
std::set<std::string> ExpectedCascadeFunctions() {
    const std::string size = sizeof(std::size_t) == sizeof(unsigned long) ? "unsigned long" : "unsigned long long";
    const std::string q = "ZELExpCascade::Quadratic const&", key = "ZELExpCascade::SortKey const&";
    const std::string set = "ZELExpCascade::InstructionSet";
    const std::string circle = "ZELExpCascade::Circle const&", point = "ZELExpCascade::CrossingPoint const&";
    const std::string coordinate = "ZELExpCascade::Coordinate const&";
    return {
        "ZELExpCascade::SelectedInstructionSet()",
        "ZELExpCascade::Compare(" + q + ", " + q + ", " + set + ")",
        "ZELExpCascade::Compare(" + q + ", double)",
        "ZELExpCascade::Sign(" + q + ")",
        "ZELExpCascade::CompareBatch(ZELExpCascade::Quadratic const*, ZELExpCascade::Quadratic const*, " + size +
            ", signed char*, " + set + ")",
        "ZELExpCascade::CompareBatch(ZELExpCascade::Quadratic const*, double const*, " + size + ", signed char*, " +
            set + ")",
        "ZELExpCascade::ToNearestDouble(" + q + ")",
        "ZELExpCascade::ToNearestDouble(" + q + ", int*)",
        "ZELExpCascade::MakeSortKey(" + q + ")",
        "ZELExpCascade::MakeSortKey(" + q + ", ZELExpCascade::Kind*)",
        "ZELExpCascade::Compare(" + key + ", " + key + ")",
        "ZELExpCascade::SortKeys(ZELExpCascade::SortKey*, ZELExpCascade::SortKey*)",
        "ZELExpCascade::Cross(" + circle + ", " + circle + ")",
        "ZELExpCascade::Cross(" + circle + ", ZELExpCascade::Line const&)",
        "ZELExpCascade::CrossInDoubles(" + circle + ", " + circle + ")",
        "ZELExpCascade::CrossInDoubles(" + circle + ", ZELExpCascade::Line const&)",
        "ZELExpCascade::Compare(" + coordinate + ", " + coordinate + ")",
        "ZELExpCascade::CompareX(" + point + ", " + point + ")",
        "ZELExpCascade::CompareXY(" + point + ", " + point + ")",
        "ZELExpCascade::ExtremeX(" + circle + ", bool)",
        "ZELExpCascade::CompareXWithExtreme(" + point + ", " + circle + ", bool)",
        "ZELExpCascade::CompareYToRight(" + point + ", bool, bool)",
        "ZELExpCascade::OrderOfPoints(ZELExpCascade::CrossingPoint const*, " + size + ", " + size + "*)",
        "ZELExpCascade::SortPoints(ZELExpCascade::CrossingPoint*, " + size + ")",
        // A function returning std::string carries the new string ABI's tag.
#if defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI
        "ZELExpCascade::ToDecimal[abi:cxx11](ZELExpCascade::ExactInteger const&)",
#else
        "ZELExpCascade::ToDecimal(ZELExpCascade::ExactInteger const&)",
#endif
    };
}

// The cascade's library exports its public API and nothing else: no stage, no
// kernel entry point, no test hook, no data.
TEST(CascadeExports, ExactlyThePublicApi) {
    if (!CanReadExports()) GTEST_SKIP() << "nm is not installed";
    bool ok = false;
    const std::vector<Symbol> symbols = DefinedDynamicSymbols(ZELEXP_CASCADE_PATH, CascadeCode(), ok);
    ASSERT_TRUE(ok) << "nm failed on " << ZELEXP_CASCADE_PATH;
    std::set<std::string> functions;
    std::vector<std::string> others;
    Exports(symbols, &functions, &others);
    const std::set<std::string> expected = ExpectedCascadeFunctions();
    for (const std::string& name : expected) EXPECT_EQ(functions.count(name), 1u) << "missing: " << name;
    for (const std::string& name : functions) EXPECT_EQ(expected.count(name), 1u) << "unexpected: " << name;
    for (const std::string& other : others) ADD_FAILURE() << "unexpected non-function export: " << other;
}

}  // namespace
