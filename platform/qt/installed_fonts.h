// The question "is this font family installed?" that the screens ask before
// they choose "メイリオ" or "ＭＳ Ｐゴシック". Only a family that the system
// lists under that very name counts: a substitute Qt or fontconfig would pick
// in its place does not.
#pragma once

#include <QString>
#include <QStringList>

namespace teishutsu {

class InstalledFonts {
  public:
    virtual ~InstalledFonts() = default;
    virtual bool IsInstalled(const QString& family) const = 0;
};

// QFontDatabase::families(); needs a QGuiApplication.
class QtInstalledFonts final : public InstalledFonts {
  public:
    bool IsInstalled(const QString& family) const override;
};

// A fixed list of families for tests.
class FakeInstalledFonts final : public InstalledFonts {
  public:
    FakeInstalledFonts() = default;
    explicit FakeInstalledFonts(QStringList families) : families_(std::move(families)) {}

    bool IsInstalled(const QString& family) const override { return families_.contains(family); }
    void Add(const QString& family) { families_.append(family); }

  private:
    QStringList families_;
};

}  // namespace teishutsu
