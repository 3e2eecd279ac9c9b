// The entry panel of the registration screen: the checks with their messages
// and focus, the birth-date drop-downs, saving and loading, through the real
// controls.
#include <sys/stat.h>

#include "tsmain_fixture.h"

namespace teishutsu::tsmain_test {
namespace {

// Drives the entry panel as a user would and looks at what comes out: a message box with the focus
// moved, a request passed to the fake flow, or values in shiken.ini. Kit files have to be written
// before Open(), because the screen reads its settings and any saved entry while coming up. Typing
// and choosing then change the controls, and ClickNext() starts the checks. Presenter, flow
// record, close counter and kit folder last for a whole test, so tests that loop over cases reset
// what an earlier row could leave behind.
TEST_F(TsMainTest, EachCheckShowsItsMessageAndFocusesTheField) {
    struct Case {
        const char* name;
        // Applied to an entry that is already valid, so the row's own change is the sole reason
        // for a message.
        std::function<void(TsMainTest&)> change;
        const char* message;  // nullptr: the entry passes
        const char* focus;
    };
    // The venue code must be five half-width characters that form a number: "-1234" passes, while
    // "1234" and "abcde" get the same message. For the surname only an empty field is refused; a
    // single blank passes.
    const Case cases[] = {
        {"12345", [](TsMainTest&) {}, nullptr, nullptr},
        {"-1234", [](TsMainTest& t) { Type(t.Edit("KaiCdEdt"), QStringLiteral("-1234")); }, nullptr,
         nullptr},
        {"1234", [](TsMainTest& t) { Type(t.Edit("KaiCdEdt"), QStringLiteral("1234")); },
         "会場コードは半角で5文字としてください。", "KaiCdEdt"},
        {"full-width digits", [](TsMainTest& t) { Type(t.Edit("KaiCdEdt"), Ui("１２３４５")); },
         "会場コードは半角で5文字としてください。", "KaiCdEdt"},
        {"abcde", [](TsMainTest& t) { Type(t.Edit("KaiCdEdt"), QStringLiteral("abcde")); },
         "会場コードは半角で5文字としてください。", "KaiCdEdt"},
        {"no venue code", [](TsMainTest& t) { Type(t.Edit("KaiCdEdt"), QString()); },
         "会場コードを入力してください。", "KaiCdEdt"},
        {"no number", [](TsMainTest& t) { Type(t.Edit("JuBanEdt"), QString()); },
         "受験番号を入力してください。", "JuBanEdt"},
        {"12a", [](TsMainTest& t) { Type(t.Edit("JuBanEdt"), QStringLiteral("12a")); },
         "受験番号は数値で入力してください。", "JuBanEdt"},
        {"-999999", [](TsMainTest& t) { Type(t.Edit("JuBanEdt"), QStringLiteral("-999999")); },
         "受験番号は数値で入力してください。", "JuBanEdt"},
        {"blank surname", [](TsMainTest& t) { Type(t.Edit("SeiEdt"), QStringLiteral(" ")); },
         nullptr, nullptr},
        {"no surname", [](TsMainTest& t) { Type(t.Edit("SeiEdt"), QString()); },
         "姓を入力してください。", "SeiEdt"},
        {"no given name", [](TsMainTest& t) { Type(t.Edit("MeiEdt"), QString()); },
         "名を入力してください。", "MeiEdt"},
        // A kanji outside code page 932 could not be stored as typed.
        {"given name outside CP932",
         [](TsMainTest& t) { Type(t.Edit("MeiEdt"), QString::fromUtf8("\xF0\xA0\xAE\xB7")); },
         "名に使用できない文字が含まれています。", "MeiEdt"},
        {"no birth date",
         [](TsMainTest& t) {
             // With year and month both cleared the focus goes to the year, so the first empty
             // list in field order wins.
             t.Combo("YearCmb")->setCurrentIndex(-1);
             t.Combo("MonthCmb")->setCurrentIndex(-1);
         },
         "生年月日を選択してください。", "YearCmb"},
        {"year without month", [](TsMainTest& t) { t.Combo("MonthCmb")->setCurrentIndex(-1); },
         "生年月日を選択してください。", "MonthCmb"},
        {"no day", [](TsMainTest& t) { t.Combo("DayCmb")->setCurrentIndex(-1); },
         "生年月日を選択してください。", "DayCmb"},
        {"no gender",
         [](TsMainTest& t) {
             // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity
             // is lifted for the moment; afterwards neither gender is selected.
             t.Radio("ManRdo")->setAutoExclusive(false);
             t.Radio("ManRdo")->setChecked(false);
             t.Radio("ManRdo")->setAutoExclusive(true);
         },
         // The click focused the button; the check leaves the focus there.
         "性別を選択してください。", "NextBtn"},
    };
    for (const Case& c : cases) {
        // The screen holds pointers to these fixture objects, so they are reset in place, before
        // Open() builds the next one.
        flow_ = FlowRecord();
        presenter_ = ScriptedPresenter();
        // A row that passes saves its entry; left there, it would be loaded into the next row's
        // screen.
        fs::remove(root_ / "system" / "shiken.ini");
        Open();
        FillValidEntry();
        c.change(*this);
        ClickNext();
        if (c.message == nullptr) {
            // The streamed text is evaluated only when the check fails, so Shown()[0] is not read
            // from an empty list.
            EXPECT_TRUE(presenter_.shown.empty()) << c.name << ": " << Shown()[0];
            EXPECT_EQ(flow_.confirmations.size(), 1U) << c.name;
            continue;
        }
        EXPECT_TRUE(flow_.confirmations.empty()) << c.name;
        ASSERT_EQ(presenter_.shown.size(), 1U) << c.name;
        EXPECT_EQ(Shown()[0], c.message) << c.name;
        EXPECT_EQ(presenter_.shown[0].caption, Sjis("エラー")) << c.name;
        // Asks the window for its focus widget, which works even when the window is not the active
        // one.
        EXPECT_EQ(screen_->focusWidget(), Find<QWidget>(c.focus)) << c.name;
    }
}

TEST_F(TsMainTest, SavesTheEntryAsTypedButTheGivenNameTrimmed) {
    Open();
    FillValidEntry();
    Type(Edit("JuBanEdt"), QStringLiteral("0012"));
    Type(Edit("SeiEdt"), Ui(" 山田 "));
    Type(Edit("MeiEdt"), Ui("　太郎 \t"));
    ClickNext();
    EXPECT_EQ(Saved("会場コード"), "12345");
    EXPECT_EQ(Saved("受験番号"), "0012");
    // The INI rules trim blanks on reading, so the surname reads back trimmed.
    EXPECT_EQ(Saved("姓"), Sjis("山田"));
    EXPECT_EQ(Saved("名"), Sjis("　太郎"));  // a full-width space stays
    EXPECT_EQ(Saved("年"), "1990");
    EXPECT_EQ(Saved("月"), "2");
    EXPECT_EQ(Saved("日"), "28");
    // 1 stands for ManRdo, which FillValidEntry() checks; WomanRdo is 2, as the loading test
    // shows.
    EXPECT_EQ(Saved("性別"), "1");
    // The flow receives the given name as typed, with its trailing blank and tab. at() throws if
    // no confirmation ran, which fails the test.
    EXPECT_EQ(flow_.confirmations.at(0).Mei, Sjis("　太郎 \t"));
}

TEST_F(TsMainTest, LoadsTheSavedEntryAtShow) {
    WriteKitFile("system/shiken.ini",
                 "[受験者情報]\n会場コード=11111\n受験番号=42\n姓=佐藤\n名=花子\n"
                 "年=2000\n月=2\n日=29\n性別=2\n");
    Open();
    EXPECT_EQ(Edit("KaiCdEdt")->text(), QStringLiteral("11111"));
    EXPECT_EQ(Edit("JuBanEdt")->text(), QStringLiteral("42"));
    EXPECT_EQ(Edit("SeiEdt")->text(), Ui("佐藤"));
    EXPECT_EQ(Edit("MeiEdt")->text(), Ui("花子"));
    // The era year counts from the start year in [年度]: 2000 - 1989 + 1 = 12.
    EXPECT_EQ(Combo("YearCmb")->currentText(), Ui("2000 (平成12)年"));
    EXPECT_EQ(Combo("MonthCmb")->currentText(), Ui("02月"));
    // The day list depends on year and month, so both must be restored before day 29 can be found
    // in it.
    EXPECT_EQ(Combo("DayCmb")->count(), 29);
    EXPECT_EQ(Combo("DayCmb")->currentText(), Ui("29日"));
    EXPECT_TRUE(Radio("WomanRdo")->isChecked());
    EXPECT_FALSE(Radio("ManRdo")->isChecked());
}

TEST_F(TsMainTest, SavedValuesThatMatchNoItemSelectNothing) {
    // Saved values are matched as text, not as numbers: "02" and "01" differ from "2" and "1". The
    // year 1800 lies before the first year, 1940.
    WriteKitFile("system/shiken.ini", "[受験者情報]\n年=1800\n月=02\n日=3\n性別=01\n");
    Open();
    EXPECT_EQ(Combo("YearCmb")->currentIndex(), -1);
    EXPECT_EQ(Combo("MonthCmb")->currentIndex(), -1);  // "02" is not the value "2"
    // Without a year and a month there are no days, so the saved 3 has nothing to match.
    EXPECT_EQ(Combo("DayCmb")->count(), 0);
    EXPECT_FALSE(Radio("ManRdo")->isChecked());
    EXPECT_FALSE(Radio("WomanRdo")->isChecked());
}

TEST_F(TsMainTest, BirthDateListsFollowTheKitAndTheMonth) {
    Open();
    QComboBox* years = Combo("YearCmb");
    QComboBox* months = Combo("MonthCmb");
    QComboBox* days = Combo("DayCmb");
    // Both ends count: 2010 - 1940 + 1 = 71, with the latest year first.
    ASSERT_EQ(years->count(), 71);
    EXPECT_EQ(years->itemText(0), Ui("2010 (平成22)年"));
    EXPECT_EQ(years->itemText(70), Ui("1940 (昭和15)年"));
    // The values run parallel to the list items but hold the bare number, without era or suffix.
    EXPECT_EQ(screen_->yearValues().front(), "2010");
    EXPECT_EQ(months->itemText(0), Ui("01月"));
    EXPECT_EQ(months->itemText(11), Ui("12月"));
    EXPECT_EQ(years->currentIndex(), -1);
    EXPECT_EQ(months->currentIndex(), -1);
    EXPECT_EQ(days->count(), 0);

    struct Case {
        const char* year;
        const char* month;
        int days;
    };
    // 2000 is a leap year because 400 divides it. Era years are padded to two digits: 1990 - 1989
    // + 1 gives 02.
    const Case cases[] = {{"2000 (平成12)年", "02月", 29},
                          {"2001 (平成13)年", "02月", 28},
                          {"1990 (平成02)年", "04月", 30},
                          {"1990 (平成02)年", "12月", 31}};
    for (const Case& c : cases) {
        Choose(years, Ui(c.year));
        Choose(months, Ui(c.month));
        EXPECT_EQ(days->count(), c.days) << c.year << c.month;
        EXPECT_EQ(static_cast<int>(screen_->dayValues().size()), c.days);
        EXPECT_EQ(days->itemText(c.days - 1), QString::number(c.days) + Ui("日"));
    }

    // Day 31 chosen, then a 30-day month: day 30; February of 2000: 29.
    Choose(days, Ui("31日"));
    // December 1990 is still selected from the last case, which is why day 31 could be chosen.
    Choose(months, Ui("04月"));
    EXPECT_EQ(days->currentText(), Ui("30日"));
    // The year goes first: April 2000 still has a day 30, so the drop to 29 comes from February
    // alone.
    Choose(years, Ui("2000 (平成12)年"));
    Choose(months, Ui("02月"));
    EXPECT_EQ(days->currentText(), Ui("29日"));
    EXPECT_EQ(screen_->dayValues().at(static_cast<std::size_t>(days->currentIndex())), "29");
}

TEST_F(TsMainTest, NineteenHundredHasNoLeapDay) {
    // This replaces the whole file, [年度] included, so the years carry no era name.
    WriteKitFile("system/system.ini", "[生年月日]\n開始=1899\n終了=1901\n");
    Open();
    // The list runs 1901, 1900, 1899, so 1900 is at index 1. 100 divides it but 400 does not,
    // hence 28 days.
    EXPECT_EQ(Combo("YearCmb")->itemText(1), Ui("1900 年"));
    Choose(Combo("YearCmb"), Ui("1900 年"));
    Choose(Combo("MonthCmb"), Ui("02月"));
    EXPECT_EQ(Combo("DayCmb")->count(), 28);
}

TEST_F(TsMainTest, AStartAfterTheEndLeavesNoYearToChoose) {
    // A reversed range is not an error: the list is empty and no message appears until Next is
    // clicked.
    WriteKitFile("system/system.ini", "[生年月日]\n開始=2011\n終了=2010\n");
    Open();
    EXPECT_EQ(Combo("YearCmb")->count(), 0);
    EXPECT_TRUE(presenter_.shown.empty());
    // Its choice of 1990 finds no item and leaves the year at -1, so the year is what the check
    // stops at.
    FillValidEntry();
    ClickNext();
    EXPECT_EQ(Shown(), std::vector<std::string>{"生年月日を選択してください。"});
    EXPECT_EQ(screen_->focusWidget(), Combo("YearCmb"));
}

TEST_F(TsMainTest, ABirthYearSettingThatIsNotANumberIsReportedAndTheScreenCanClose) {
    struct Case {
        const char* systemIni;
        const char* detail;
    };
    // An empty value is reported, but a key that is absent is not: the row with only 終了 complains
    // about 終了 alone. Each year must first lie within 1 to 9999; then the span is checked, and 1
    // to 9999 exceeds 3000 years.
    const Case cases[] = {
        {"[年度]\n1989=平成\n令和元年=令和\n",
         "system\\system.ini の [年度] のキー '令和元年' は有効な整数値ではありません。"},
        {"[生年月日]\n開始=千九百\n",
         "system\\system.ini の [生年月日] 開始 の値 '千九百' "
         "は有効な整数値ではありません。"},
        {"[生年月日]\n終了=\n",
         "system\\system.ini の [生年月日] 終了 の値 '' は有効な整数値ではありません。"},
        // One value once made a list of two billion years, with no window
        // for half a minute.
        {"[生年月日]\n開始=-2000000000\n",
         "system\\system.ini の [生年月日] 開始 の値 '-2000000000' "
         "は 1 から 9999 までの年ではありません。"},
        {"[生年月日]\n開始=1\n終了=10000\n",
         "system\\system.ini の [生年月日] 終了 の値 '10000' "
         "は 1 から 9999 までの年ではありません。"},
        {"[生年月日]\n開始=1\n終了=9999\n",
         "system\\system.ini の [生年月日] 開始 '1' から 終了 '9999' "
         "までは長すぎます（3000 年まで）。"},
    };
    for (const Case& c : cases) {
        WriteKitFile("system/system.ini", c.systemIni);
        // kOk answers the error shown while opening; kYes is left for closing through EndBtn.
        presenter_ = ScriptedPresenter({kOk, kYes});
        closedCount_ = 0;
        Open();
        ASSERT_EQ(Shown().size(), 1U) << c.detail;
        EXPECT_EQ(Shown()[0],
                  std::string("生年月日の一覧を作成できませんでした。\r\n\r\n") + c.detail);
        EXPECT_EQ(presenter_.shown[0].caption, Sjis("エラー"));
        EXPECT_EQ(Combo("YearCmb")->count(), 0);
        // The months do not depend on the settings, so that list is filled even when the years
        // fail.
        EXPECT_EQ(Combo("MonthCmb")->count(), 12);
        QTest::mouseClick(Button("EndBtn"), Qt::LeftButton);
        EXPECT_EQ(closedCount_, 1) << c.detail;
    }
}

// A FIFO or a device in place of a kit file once left the program alive
// with no window: now the screen comes up with an error naming the file.
TEST_F(TsMainTest, AKitFileThatIsNoFileIsReportedInsteadOfHanging) {
    for (const char* relative : {"system/system.ini", "system/shiken.ini", "system/1/setup.ini"}) {
        const fs::path file = root_ / relative;
        // mkfifo and create_symlink both fail on an existing path, so the regular file has to go
        // first.
        fs::remove(file);
        if (std::string(relative) == "system/1/setup.ini") {
            // /dev/zero never reaches an end of file, whereas opening a FIFO for reading blocks
            // until a writer appears: two different ways to hang.
            fs::create_symlink("/dev/zero", file);
        } else {
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << relative;
        }
        // Three answers, since one bad file may be reported more than once; only the first message
        // is checked.
        presenter_ = ScriptedPresenter({kOk, kOk, kOk});
        Open();
        ASSERT_FALSE(Shown().empty()) << relative;
        EXPECT_NE(Shown()[0].find("を読み込めません。"), std::string::npos) << Shown()[0];
        EXPECT_EQ(presenter_.shown[0].caption, Sjis("エラー"));
        screen_.reset();
        fs::remove(file);
        // Puts a regular file back, so the next row's error can come only from its own file.
        WriteKitFile(relative, "[基本情報]\n");
    }
}

}  // namespace
}  // namespace teishutsu::tsmain_test
