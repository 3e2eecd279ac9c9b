// The registration screen as a screen reader reads it over the
// accessibility bus (at-spi): every control that can take the focus has a
// name. The given-name field, the month and day lists and 女 had none.
#include <set>

#include <gtest/gtest.h>

#include "end_to_end_session.h"

namespace teishutsu::end_to_end {
namespace {

struct Control {
    std::string role;
    std::string name;
    std::string description;
};

std::vector<Control> ParseControls(const std::string& output) {
    std::vector<Control> controls;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        Control control;
        std::istringstream fields(line);
        std::getline(fields, control.role, '\t');
        std::getline(fields, control.name, '\t');
        std::getline(fields, control.description, '\t');
        controls.push_back(control);
    }
    return controls;
}

// The system's interpreter: the bindings are a package of the system's
// (python3-pyatspi), and a python3 earlier on PATH may be another one.
constexpr const char* kSystemPython = "/usr/bin/python3";

bool HasPython3Module(const char* module) {
    return RunTool({kSystemPython, "-c", std::string("import ") + module}).exitCode == 0;
}

TEST(AccessibilityTree, EveryFocusableRegistrationControlHasAName) {
    if (!HasPython3Module("pyatspi") || !fs::exists("/usr/libexec/at-spi-bus-launcher") ||
        RunTool({"sh", "-c", "command -v dbus-run-session"}).exitCode != 0) {
        GTEST_SKIP() << "needs python3-pyatspi, at-spi2-core and dbus-run-session";
    }
    std::string pattern = (fs::temp_directory_path() / "teishutsu-a11y-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const fs::path kit = root / "kit";
    const fs::path runtime = root / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path program = fs::path(TEISHUTSU_BINARY_DIR) / "app" / "teishutsu";
    const ToolResult staged = RunTool(
        {"bash", TEISHUTSU_SOURCE_DIR "/scripts/stage-kit.sh", kit.string(), program.string()}, {},
        60s, true);
    ASSERT_EQ(staged.exitCode, 0) << staged.output;
    {
        XSession x(root);
        if (!x.ready()) {
            fs::remove_all(root);
            GTEST_SKIP() << x.why();
        }
        const ToolResult read =
            RunTool({"dbus-run-session", "--", kSystemPython,
                     TEISHUTSU_SOURCE_DIR "/tests/app/accessibility_tree.py",
                     (kit / "teishutsu").string(), x.display(), (root / "tree.txt").string()},
                    {"XDG_RUNTIME_DIR=" + runtime.string(), "NO_AT_BRIDGE=0"}, 90s, true);
        ASSERT_EQ(read.exitCode, 0) << read.output;
        std::ifstream in(root / "tree.txt");
        const std::string tree(std::istreambuf_iterator<char>(in), {});

        const std::vector<Control> controls = ParseControls(tree);
        std::set<std::string> names;
        for (const Control& control : controls) {
            EXPECT_FALSE(control.name.empty())
                << "a " << control.role << " without a name (" << control.description << ")";
            names.insert(control.name);
        }
        // The nine entry controls and the two buttons, each by the name a
        // listener hears.
        for (const char* name :
             {"会場コード(団体ID)", "受験番号", "姓", "名", "生年月日 年", "生年月日 月",
              "生年月日 日", "性別 男", "性別 女", "次へ >", "閉じる"}) {
            EXPECT_TRUE(names.contains(name)) << name << "\n" << tree;
        }
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace teishutsu::end_to_end
