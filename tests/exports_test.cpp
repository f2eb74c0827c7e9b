// The module's exports: its dynamic symbol table, read with nm and demangled,
// must hold exactly the marker and the predicates' instantiations for the
// three arithmetic kinds, and nothing else.

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

bool HaveNm() { return std::system("command -v nm > /dev/null 2>&1") == 0; }

// The defined dynamic symbols of the shared library at `path`.
std::vector<Symbol> DefinedDynamicSymbols(const std::string& path, bool& ok) {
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

bool IsCode(char type) { return type == 'T' || type == 't' || type == 'W' || type == 'w' || type == 'i'; }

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
    if (!HaveNm()) GTEST_SKIP() << "nm is not installed";
    bool ok = false;
    const std::vector<Symbol> symbols = DefinedDynamicSymbols(ZELEXP_MODULE_PATH, ok);
    ASSERT_TRUE(ok) << "nm failed on " << ZELEXP_MODULE_PATH;

    std::set<std::string> functions;
    std::vector<std::string> others;
    for (const Symbol& s : symbols) {
        if (IsCode(s.type)) {
            // A constructor's complete and base variants demangle alike: a set.
            functions.insert(s.name);
        } else {
            others.push_back(std::string(1, s.type) + " " + s.name);
        }
    }
    const std::set<std::string> expected = ExpectedFunctions();
    ASSERT_EQ(expected.size(), 25u);
    for (const std::string& name : expected) EXPECT_EQ(functions.count(name), 1u) << "missing: " << name;
    for (const std::string& name : functions) EXPECT_EQ(expected.count(name), 1u) << "unexpected: " << name;
    // Nothing but code leaves the module either: no data, no toolchain symbols.
    for (const std::string& other : others) ADD_FAILURE() << "unexpected non-function export: " << other;
}

TEST(ModuleExports, MarkerIsUndecoratedAndReturnsOne) {
    if (HaveNm()) {
        bool ok = false;
        const std::vector<Symbol> symbols = DefinedDynamicSymbols(ZELEXP_MODULE_PATH, ok);
        ASSERT_TRUE(ok);
        bool found = false;
        for (const Symbol& s : symbols)
            if (s.mangled == "VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber") found = IsCode(s.type);
        EXPECT_TRUE(found) << "the marker is not exported under its plain name";
    }
    EXPECT_EQ(VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber(), 1);
}

TEST(ModuleExports, NoTemplateConversionForTheExactKind) {
    if (!HaveNm()) GTEST_SKIP() << "nm is not installed";
    bool ok = false;
    const std::vector<Symbol> symbols = DefinedDynamicSymbols(ZELEXP_MODULE_PATH, ok);
    ASSERT_TRUE(ok);
    for (const Symbol& s : symbols)
        EXPECT_EQ(s.name.find("ToDouble<ZELExpFloatRingExtensionTS>"), std::string::npos) << s.name;
}

}  // namespace
