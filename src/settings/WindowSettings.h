#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

namespace corvantis {

// The window settings record: the main window's outer bounds, the ticks of
// the two click options and the folder of the last "Save...". It is kept in
// memory exactly as it lies on disk, 1036 bytes, integers little-endian:
//
//   0  Left, 4 Top, 8 Width, 12 Height   signed 32-bit, outer frame
//  16  16 reserved bytes
//  32  LastSaveFolder: 500 UTF-16LE code units, padded with spaces
// 1032 MiddleButtonInAnyProgram, 1033 RightButtonInAnyProgram: 0 or 1
// 1034 2 reserved bytes
//
// Reserved bytes are never set here; they travel from the file read at start
// to the file written at exit unchanged. A new record is all zero.
class WindowSettings {
public:
    static constexpr qsizetype kRecordSize = 1036;
    static constexpr qsizetype kFolderCodeUnits = 500;

    // Places the bytes at the start of the record, as far as they reach; the
    // bytes beyond them keep their values. Returns true when they held a whole
    // record (further bytes are ignored), false when they were too short.
    bool placeBytes(QByteArrayView bytes);
    // The record as it is written to the file.
    QByteArray toBytes() const;

    std::int32_t left() const { return int32At(kLeft); }
    std::int32_t top() const { return int32At(kTop); }
    std::int32_t width() const { return int32At(kWidth); }
    std::int32_t height() const { return int32At(kHeight); }
    void setBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    // Both sizes positive: only then are the bounds and the ticks applied.
    bool hasUsableSize() const { return width() > 0 && height() > 0; }

    // Any non-zero byte reads as ticked; a tick is stored as 1.
    bool middleButtonInAnyProgram() const { return bytes_[kMiddleFlag] != 0; }
    bool rightButtonInAnyProgram() const { return bytes_[kRightFlag] != 0; }
    void setButtonTicks(bool middleButtonInAnyProgram, bool rightButtonInAnyProgram);

    // The folder of the last "Save...": all 500 code units with every code
    // unit at or below U+0020 removed from both ends, so that a field never
    // set (zeros) or all spaces reads as empty text.
    QString lastSaveFolder() const;
    // Stores the folder whole, padded with spaces to 500 code units. A text
    // longer than the field is refused (false) and the field keeps its value.
    bool setLastSaveFolder(const QString& folder);

private:
    static constexpr qsizetype kLeft = 0;
    static constexpr qsizetype kTop = 4;
    static constexpr qsizetype kWidth = 8;
    static constexpr qsizetype kHeight = 12;
    static constexpr qsizetype kFolder = 32;
    static constexpr qsizetype kMiddleFlag = 1032;
    static constexpr qsizetype kRightFlag = 1033;

    std::int32_t int32At(qsizetype offset) const;
    void setInt32At(qsizetype offset, std::int32_t value);

    std::array<std::uint8_t, kRecordSize> bytes_{};
};

} // namespace corvantis
