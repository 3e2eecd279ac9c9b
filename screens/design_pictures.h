// The pictures stored with the screens, drawn by code at their designed
// sizes (96 dpi). Outside their drawn shapes they are transparent, so the
// panel's colour shows through as the designs have it.
#pragma once

#include <QPixmap>
#include <QString>

namespace teishutsu {

// TLImg of the registration, confirmation and result screens: the logo at
// the left end of the header, 196 x 70.
QPixmap LogoPicture();

// Registration screen (Image5): the exam has ended; check the exam and
// examinee information; click [次へ] after checking. 348 x 62.
QPixmap ExamEndedInstructionPicture();
// Registration screen (Image1): a round bullet and 試験情報. 75 x 18.
QPixmap ExamInfoHeadingPicture();
// Registration screen (Image4): the exam information frame, two rows with a
// tinted caption column. 668 x 77.
QPixmap ExamInfoFramePicture();
// Entry panel: a round bullet and 受験者情報. 97 x 19.
QPixmap CandidateInfoHeadingPicture();
// Entry panel: the five-row table frame with a tinted left column. 433 x 185.
QPixmap CandidateTableFramePicture();

// Confirmation screen (Image1 of TyuiPnl): the framed caution note with the
// steps ① to ③; room is left at the right of step ② for the 再確認 button.
// 556 x 169.
QPixmap CautionPicture();

// Result screen (Image1): all exams have ended. 582 x 44.
QPixmap AllExamsEndedPicture();
// Result screen (BackImg): two rows with a tinted caption column. 572 x 104.
QPixmap ResultFramePicture();
// Result screen (TeisyutuImg): hand in the submission file as the proctor
// directs. 321 x 65.
QPixmap HandInNoticePicture();

// The words of the pictures that carry text, in one line each, as a screen
// reader reads them (the pictures' accessible names).
QString LogoText();
QString ExamEndedInstructionText();
QString ExamInfoHeadingText();
QString CandidateInfoHeadingText();
QString CautionText();
QString AllExamsEndedText();
QString HandInNoticeText();

}  // namespace teishutsu
