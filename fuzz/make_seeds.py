#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/:
small valid inputs and the edge cases around them. Run it from anywhere;
it replaces the seeds it writes and leaves other files (inputs that once
crashed a target, kept as regressions) alone."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# --- WAV files -------------------------------------------------------------

def fmt_chunk(tag=1, channels=1, rate=44100, bits=16, extra=b""):
    block = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits) + extra
    return b"fmt " + struct.pack("<I", len(body)) + body


def data_chunk(samples, declared=None):
    size = len(samples) if declared is None else declared
    return b"data" + struct.pack("<I", size) + samples


def riff(*chunks, declared=None):
    body = b"WAVE" + b"".join(chunks)
    size = len(body) if declared is None else declared
    return b"RIFF" + struct.pack("<I", size) + body


tone = b"".join(struct.pack("<h", v) for v in (0, 12000, 20000, 12000, 0, -12000, -20000, -12000) * 4)
put("fuzz_wav_reader", "valid_tone.wav", riff(fmt_chunk(), data_chunk(tone)))
put("fuzz_wav_reader", "valid_empty.wav", riff(fmt_chunk(), data_chunk(b"")))
put("fuzz_wav_reader", "odd_data_bytes.wav", riff(fmt_chunk(), data_chunk(tone[:7]) + b"\0"))
put("fuzz_wav_reader", "data_size_huge.wav", riff(fmt_chunk(), data_chunk(tone, declared=0xFFFFFFFF)))
put("fuzz_wav_reader", "riff_size_huge.wav", riff(fmt_chunk(), data_chunk(tone), declared=0xFFFFFFF0))
put("fuzz_wav_reader", "riff_size_zero.wav", riff(fmt_chunk(), data_chunk(tone), declared=0))
put("fuzz_wav_reader", "list_before_data.wav",
    riff(fmt_chunk(), b"LIST" + struct.pack("<I", 13) + b"INFOISFT\x05\0\0\0abcd\0\0", data_chunk(tone)))
put("fuzz_wav_reader", "stereo.wav", riff(fmt_chunk(channels=2), data_chunk(tone)))
put("fuzz_wav_reader", "8bit.wav", riff(fmt_chunk(bits=8), data_chunk(bytes(range(0, 256, 8)))))
put("fuzz_wav_reader", "24bit.wav", riff(fmt_chunk(bits=24), data_chunk(tone[:30])))
put("fuzz_wav_reader", "22050hz.wav", riff(fmt_chunk(rate=22050), data_chunk(tone)))
put("fuzz_wav_reader", "float.wav", riff(fmt_chunk(tag=3, bits=32), data_chunk(tone)))
put("fuzz_wav_reader", "alaw.wav", riff(fmt_chunk(tag=6, bits=8), data_chunk(tone)))
put("fuzz_wav_reader", "zero_channels.wav", riff(fmt_chunk(channels=0), data_chunk(tone)))
guid_pcm = bytes.fromhex("0100000000001000800000aa00389b71")
put("fuzz_wav_reader", "extensible.wav",
    riff(fmt_chunk(tag=0xFFFE, extra=struct.pack("<HHI", 22, 16, 4) + guid_pcm), data_chunk(tone)))
put("fuzz_wav_reader", "no_fmt.wav", riff(data_chunk(tone)))
put("fuzz_wav_reader", "no_data.wav", riff(fmt_chunk()))
put("fuzz_wav_reader", "fmt_short.wav", riff(b"fmt " + struct.pack("<I", 8) + b"\x01\0\x01\0\x44\xac\0\0"))
put("fuzz_wav_reader", "header_cut.wav", riff(fmt_chunk(), data_chunk(tone))[:30])
put("fuzz_wav_reader", "rifx.wav", b"RIFX" + riff(fmt_chunk(), data_chunk(tone))[4:])
put("fuzz_wav_reader", "text.wav", "this is not a sound file\n")
put("fuzz_wav_reader", "one_byte.wav", b"R")

# --- Window settings records (1036 bytes) ------------------------------------

def settings(left=100, top=120, width=210, height=140, folder="", middle=0, right=0, reserved=b"\0" * 16):
    units = folder.encode("utf-16-le", "surrogatepass")
    units += " ".encode("utf-16-le") * (500 - len(units) // 2)
    record = struct.pack("<iiii", left, top, width, height) + reserved + units + bytes([middle, right]) + b"\0\0"
    assert len(record) == 1036
    return record


put("fuzz_window_settings", "zeros", b"\0" * 1036)
put("fuzz_window_settings", "valid", settings(folder="/home/learner/Recordings/", middle=1))
put("fuzz_window_settings", "ticks_any_byte", settings(middle=0x80, right=0xFF, reserved=bytes(range(16))))
# Sizes near 2^31 once overflowed the window's edges and asked for a window
# larger than any desktop.
put("fuzz_window_settings", "extreme_bounds",
    settings(left=-2147483648, top=2147483647, width=2147483647, height=2147483647, middle=0xFF, right=0xFF))
put("fuzz_window_settings", "negative_bounds", settings(left=-2147483648, top=-1, width=-5, height=0))
put("fuzz_window_settings", "folder_full", settings(folder="/" + "d" * 499))
put("fuzz_window_settings", "folder_lone_surrogate", settings(folder="/tmp/\ud800x/"))
put("fuzz_window_settings", "folder_controls", settings(folder="\x01\x1f /a b/\t"))
put("fuzz_window_settings", "short", settings(folder="/home/")[:100])
put("fuzz_window_settings", "one_short", settings(folder="/home/")[:1035])
put("fuzz_window_settings", "long", settings(folder="/home/") + b"\xff" * 964)
put("fuzz_window_settings", "empty", b"")
put("fuzz_window_settings", "all_ff", b"\xff" * 1036)

# --- Translation files ------------------------------------------------------

def utf16le(text):
    return b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass")


english = ("[FormCorvantis]\r\nCaption=Corvantis\r\nBtRecord.Caption=Record\r\nBtRecord.Hint=Record (Enter)\r\n"
           "\r\n[Messages]\r\n; a comment\r\nAbout=Corvantis 11.2 = a recorder\r\n")
profile_seeds = {
    "english_utf16le.txt": utf16le(english),
    "utf16be.txt": b"\xfe\xff" + english.encode("utf-16-be"),
    "utf8_bom.txt": b"\xef\xbb\xbf" + "[Форма]\nCaption=Корвантис\n".encode("utf-8"),
    "eight_bit.txt": "[Form]\rCaption=Caf\xe9\rHint=\r".encode("latin-1"),
    "keys_before_header.txt": utf16le("Lost=1\r\n[A]\r\nKey=first\r\nkey=second\r\n[a]\r\nKey=third\r\n"),
    "blanks_and_brackets.txt": utf16le("  [ Spaced ] trailing\r\n  Key  =  value  \r\n[]\r\n=novalue\r\n[open\r\nx]=y\r\n"),
    "long_value.txt": utf16le("[S]\r\nK=" + "v" * 3000 + "\r\n"),
    "pair_at_limit.txt": utf16le("[S]\r\nK=" + "v" * 2046 + "\U0001F600" + "tail\r\n"),
    "lone_surrogate.txt": utf16le("[S]\r\nK=a\ud800b\r\n"),
    "odd_length.txt": utf16le("[S]\r\nK=v\r\n") + b"\x41",
    "second_bom.txt": utf16le("\ufeff[S]\r\nK=\ufeffv\r\n"),
    "broken_utf8.txt": b"\xef\xbb\xbf[S]\nK=\xc3\x28\xf0\x9f\n",
    "nul_bytes.txt": b"[S]\0\nK=\0v\n",
    "empty.txt": b"",
    "bom_only.txt": b"\xff\xfe",
}
for name, data in profile_seeds.items():
    put("fuzz_profile_file", name, data)
for name in ("english_utf16le.txt", "utf16be.txt", "utf8_bom.txt", "eight_bit.txt", "lone_surrogate.txt",
             "odd_length.txt", "second_bom.txt", "broken_utf8.txt", "empty.txt", "bom_only.txt"):
    put("fuzz_text_lines", name, profile_seeds[name])
put("fuzz_text_lines", "mixed_breaks.txt", utf16le("a\r\nb\rc\nd\n\re\r\r\n"))

# --- Window messages: a first byte, then (control byte, 32-byte event) steps -

ATOM = 0x1C5
WINDOW = 0x02A00007


def client_message(number, wparam=0, lparam=0, fmt=32, window=WINDOW, atom=ATOM, response=33):
    data = struct.pack("<5I", number, wparam, lparam, 0, 0)
    return struct.pack("<BBHII", response, fmt, 7, window, atom) + data


def step(event, control=0):
    assert len(event) == 32
    return bytes([control]) + event


key_press = struct.pack("<BBHIIIIhhhhHBB", 2, 38, 9, 0, 0x100, WINDOW, 0, 10, 10, 10, 10, 0, 1, 0)
put("fuzz_window_messages", "toggle", b"\x01" + step(client_message(1024, 1, 2)))
put("fuzz_window_messages", "toggle_sent", b"\x01" + step(client_message(1024, response=33 | 0x80)))
put("fuzz_window_messages", "once_twice", b"\x01" + step(client_message(1025)) + step(client_message(1025, 5)))
put("fuzz_window_messages", "near_misses", b"\x01" + step(client_message(1024, fmt=8))
    + step(client_message(1024, fmt=16)) + step(client_message(1024, window=WINDOW + 1))
    + step(client_message(1024, atom=ATOM + 1)) + step(client_message(1024), 0x20) + step(client_message(1024), 0x40)
    + step(key_press) + step(client_message(7)))
put("fuzz_window_messages", "pending_die", b"\x00" + step(client_message(1024)) + step(client_message(1025)))
put("fuzz_window_messages", "forced", b"\x01" + step(b"\xab" * 32, 0x1F) + step(b"\x00" * 32, 0x1D))
put("fuzz_window_messages", "cut_step", b"\x01" + step(client_message(1024))[:20])

# --- corvantis-message arguments, split at NUL ------------------------------

argument_seeds = {
    "toggle": "TFormCorvantis\x001024",
    "all_params": "TFormCorvantis\x000x400\x00-1\x00-2147483648",
    "hex_upper": "TFormCorvantis\x000X7fffFFFF\x004294967295\x000",
    "help": "--help",
    "help_short": "-h",
    "help_extra": "--help\x001",
    "too_big": "TFormCorvantis\x004294967296",
    "too_negative": "TFormCorvantis\x001024\x00-2147483649",
    "negative_number": "TFormCorvantis\x00-1",
    "plus_sign": "TFormCorvantis\x00+5",
    "space": "TFormCorvantis\x00 5",
    "bare_0x": "TFormCorvantis\x000x",
    "minus_0x": "TFormCorvantis\x001\x00-0x80000000",
    "double_minus": "TFormCorvantis\x001\x00--1",
    "empty_class": "\x001024",
    "too_many": "A\x001\x002\x003\x004",
    "class_only": "TFormCorvantis",
    "nothing": "",
    "start_toggle": "--start\x00corvantis\x00TFormCorvantis\x001024",
    "start_all_params": "--start\x00corvantis\x00TFormCorvantis\x000x400\x00-1\x00-2147483648",
    "start_alone": "--start",
    "start_empty_program": "--start\x00\x00TFormCorvantis\x001024",
    "start_no_class": "--start\x00corvantis",
    "start_too_many": "--start\x00p\x00A\x001\x002\x003\x004",
    "start_twice": "--start\x00p\x00--start\x00q\x00A\x001",
    # Once taken for a class in the first place by the fuzz target's checks.
    "start_numbers_as_class": "--start\x00 0XFF\x00 4294\x0069580",
}
for name, text in argument_seeds.items():
    put("fuzz_message_arguments", name, text)
