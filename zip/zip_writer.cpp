/*
 * Forwards work to at most one open archive and keeps the settings that outlive it. SetFileName
 * drives the cycle: it saves and drops the old archive, then opens the next from settings_. Item
 * failures return through OnItemFailure, which fills failedItems_.
 */
#include "zip/zip_writer.h"

#include "common/error.h"

namespace teishutsu {

ZipWriter::ZipWriter(RandomSource& random) : random_(random) {}

ZipWriter::~ZipWriter() = default;

void ZipWriter::SetPassword(const Text& password) {
    settings_.password = password;
    if (archive_) archive_->SetPassword(password);
}

void ZipWriter::SetFileName(const Text& fileName) {
    if (archive_) {
        // Saving comes before the reset, so if it throws, archive_ and fileName_ both still
        // describe the old archive.
        archive_->Save();
        archive_.reset();
    }
    fileName_ = fileName;
    if (fileName_.empty()) return;
    // Cleared only past the empty-name return, so failures from the closing save stay readable
    // after CloseArchive.
    failedItems_.clear();
    archive_ = ZipArchive::Open(fileName_, settings_, random_,
                                [this](const ItemFailureRecord& record) { OnItemFailure(record); });
    settings_.baseDirectory = archive_->BaseDirectory();
}

void ZipWriter::SetBaseDirectory(const Text& folder) {
    if (!archive_) {
        settings_.baseDirectory = folder;
        return;
    }
    archive_->SetBaseDirectory(folder);
    // Read back so the next archive starts from the folder this one holds; a throw above keeps the
    // old value.
    settings_.baseDirectory = archive_->BaseDirectory();
}

void ZipWriter::AddFiles(const Text& masks, std::uint32_t searchAttributes) {
    if (!archive_) throw Error("Archive does not exist - Filename is blank");
    archive_->AddFiles(masks, searchAttributes);
    if (settings_.autoSave) archive_->Save();
}

void ZipWriter::AddFile(const Text& name, const std::string& nativeSourcePath,
                        std::optional<std::uint32_t> listedAttributes) {
    if (!archive_) throw Error("Archive does not exist - Filename is blank");
    archive_->AddFile(name, nativeSourcePath, listedAttributes);
    if (settings_.autoSave) archive_->Save();
}

void ZipWriter::Save() {
    if (archive_) archive_->Save();
}

void ZipWriter::CloseArchive() {
    if (!fileName_.empty()) SetFileName(Text());
}

void ZipWriter::DiscardArchive() {
    archive_.reset();
    // With the name empty, a later CloseArchive does nothing.
    fileName_.clear();
}

void ZipWriter::OnItemFailure(const ItemFailureRecord& record) {
    if (record.lost) failedItems_.push_back(record);
    if (ItemFailure) ItemFailure(record);
}

}  // namespace teishutsu
