/*
 * Reads and writes the fields of the fixed-size record in place within `bytes_`, so a field's
 * setter leaves every other byte untouched. Integers are put together and taken apart byte by
 * byte, and the folder field is converted as a whole block of UTF-16 units. `placeBytes` and
 * `toBytes` move the whole record to and from the file.
 */
#include "settings/WindowSettings.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace corvantis {

bool WindowSettings::placeBytes(QByteArrayView bytes)
{
    const qsizetype count = std::min(bytes.size(), kRecordSize);
    // Skips `memcpy` for an empty view, whose data pointer may be null.
    if (count > 0)
        std::memcpy(bytes_.data(), bytes.data(), static_cast<std::size_t>(count));
    return bytes.size() >= kRecordSize;
}

QByteArray WindowSettings::toBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), kRecordSize);
}

std::int32_t WindowSettings::int32At(qsizetype offset) const
{
    std::uint32_t value = 0;
    // Builds the value from the highest byte down: bytes 78 56 34 12 give 0x12345678. Using
    // unsigned bits and casting at the end means FF FF FF FF reads as -1.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes_[static_cast<std::size_t>(offset + i)];
    return static_cast<std::int32_t>(value);
}

void WindowSettings::setInt32At(qsizetype offset, std::int32_t value)
{
    // Shifting unsigned bits means no sign extension happens: -2 is stored as FE FF FF FF.
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes_[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(bits & 0xFFu);
        bits >>= 8;
    }
}

void WindowSettings::setBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
{
    setInt32At(kLeft, left);
    setInt32At(kTop, top);
    setInt32At(kWidth, width);
    setInt32At(kHeight, height);
}

void WindowSettings::setButtonTicks(bool middleButtonInAnyProgram, bool rightButtonInAnyProgram)
{
    bytes_[kMiddleFlag] = middleButtonInAnyProgram ? 1 : 0;
    bytes_[kRightFlag] = rightButtonInAnyProgram ? 1 : 0;
}

QString WindowSettings::lastSaveFolder() const
{
    // The field's code units as they lie, lone surrogates included, then
    // trimmed: a whole-field conversion rather than one unit at a time.
    QString text(kFolderCodeUnits, Qt::Uninitialized);
    // Reads exactly 500 units whatever they hold, so a zeroed field yields 500 NUL units before
    // trimming.
    qFromLittleEndian<char16_t>(bytes_.data() + kFolder, kFolderCodeUnits, text.data());
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype first = 0;
    qsizetype end = kFolderCodeUnits;
    while (first < end && units[first] <= 0x20)
        ++first;
    while (end > first && units[end - 1] <= 0x20)
        --end;
    // Returns the converted text without slicing when no unit was trimmed.
    if (first == 0 && end == kFolderCodeUnits)
        return text;
    return text.sliced(first, end - first);
}

bool WindowSettings::setLastSaveFolder(const QString& folder)
{
    // `size()` counts UTF-16 code units, so a character outside the BMP uses two of the 500.
    if (folder.size() > kFolderCodeUnits)
        return false;
    std::uint8_t* field = bytes_.data() + kFolder;
    qToLittleEndian<char16_t>(folder.utf16(), folder.size(), field);
    // The rest of the field is spaces.
    static constexpr auto kSpaces = [] {
        std::array<char16_t, kFolderCodeUnits> spaces{};
        spaces.fill(u' ');
        return spaces;
    }();
    // Each unit is 2 bytes: a 7-unit folder is followed by 493 spaces starting 14 bytes into the
    // field.
    qToLittleEndian<char16_t>(kSpaces.data(), kFolderCodeUnits - folder.size(), field + 2 * folder.size());
    return true;
}

} // namespace corvantis
