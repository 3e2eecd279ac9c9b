// TfrmJPST0010, the result screen: shown over the completion backdrop once
// the submission file is built, it says in which folder the file was saved
// and under which name, and tells the examinee to hand it in as the proctor
// directs. "終了する" (or the window-close key) ends it with 1.
#pragma once

#include <array>
#include <string_view>

#include "common/kit_ini.h"
#include "platform/text.h"
#include "screens/kit_screen.h"
#include "screens/screen_services.h"

class QFrame;
class QLabel;

namespace teishutsu {

class TplButton;

// The save folder cut into the result screen's lines: at most 50 bytes each,
// a double-byte character never split (it moves whole to the next line);
// what does not fit into three lines is not shown.
struct FolderLines {
    std::array<Text, 3> lines;
    int count = 0;  // lines that are not empty
};
FolderLines CutFolderLines(std::string_view folder);

// The file name as the result screen shows it: whole on one line up to 50
// bytes; a longer name breaks after byte 50 (after byte 49 when byte 50
// begins a double-byte character) with all the rest on the second line.
struct FileNameLines {
    Text text;  // the lines joined by "\r\n"
    bool twoLines = false;
};
FileNameLines SplitFileName(std::string_view fileName);

// The program folder in the form the examinee's file manager shows it (on
// Linux "/home/.../kit", no trailing separator), in CP932 for the byte cut.
Text DisplayFolderText(const ProgramFolder& folder);

class TfrmJPST0010 : public KitScreen {
    Q_OBJECT

  public:
    static constexpr int kClientWidth = 740;
    static constexpr int kClientHeight = 527;

    // The tops of FolderNameLbl for one, two and three lines, and of
    // FileNameLbl for one and two lines.
    static constexpr int kFolderTopOneLine = 174;
    static constexpr int kFolderTopTwoLines = 167;
    static constexpr int kFolderTopThreeLines = 159;
    static constexpr int kFileTopOneLine = 221;
    static constexpr int kFileTopTwoLines = 214;

    explicit TfrmJPST0010(const ScreenServices& services, QWidget* parent = nullptr);
    ~TfrmJPST0010() override;

    // The submission file's name without folder, set before showing; empty
    // when no file was made. Cleared at creation.
    Text SubmissionFileName;

    // The show-time filling: bands, folder, file name, footer.
    void FillResultScreen();

  protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    void BuildHeader();
    void BuildBody();
    void BuildFooter();

    ScreenServices services_;

    // Header.
    QFrame* Panel1 = nullptr;
    QLabel* TRImg = nullptr;
    QLabel* TLImg = nullptr;
    // Body.
    QFrame* Panel2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* BackImg = nullptr;
    QLabel* BackTLbl = nullptr;
    QLabel* BackBLbl = nullptr;
    QLabel* FolderNameLbl = nullptr;
    QLabel* FileNameLbl = nullptr;
    QLabel* TeisyutuImg = nullptr;
    // Footer.
    QFrame* Panel4 = nullptr;
    QLabel* BImg = nullptr;
    QLabel* CRLbl = nullptr;
    TplButton* EndBtn = nullptr;
};

}  // namespace teishutsu
