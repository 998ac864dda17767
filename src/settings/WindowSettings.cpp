#include "settings/WindowSettings.h"

#include <algorithm>
#include <cstring>

namespace corvantis {

bool WindowSettings::placeBytes(QByteArrayView bytes)
{
    const qsizetype count = std::min(bytes.size(), kRecordSize);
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
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes_[static_cast<std::size_t>(offset + i)];
    return static_cast<std::int32_t>(value);
}

void WindowSettings::setInt32At(qsizetype offset, std::int32_t value)
{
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

QString WindowSettings::GetLastSaveFolder() const
{
    QString text(kFolderCodeUnits, Qt::Uninitialized);
    for (qsizetype i = 0; i < kFolderCodeUnits; ++i) {
        const auto at = static_cast<std::size_t>(kFolder + 2 * i);
        text[i] = QChar(static_cast<char16_t>(bytes_[at] | (bytes_[at + 1] << 8)));
    }
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text.at(first).unicode() <= 0x20)
        ++first;
    while (end > first && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(first, end - first);
}

bool WindowSettings::SetLastSaveFolder(const QString& folder)
{
    if (folder.size() > kFolderCodeUnits)
        return false;
    for (qsizetype i = 0; i < kFolderCodeUnits; ++i) {
        const char16_t unit = i < folder.size() ? folder.at(i).unicode() : u' ';
        const auto at = static_cast<std::size_t>(kFolder + 2 * i);
        bytes_[at] = static_cast<std::uint8_t>(unit & 0xFFu);
        bytes_[at + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    return true;
}

} // namespace corvantis
