// Character translations of the hex editor: how a byte is shown in the character area, how a
// typed character becomes a byte, and the code-page conversion of the "Convert" dialog.
//
// Every translation passes through the Windows character set (Windows-1252, "ANSI"): the Mac and
// EBCDIC tables map between their own byte values and ANSI byte values, and the OEM set is code
// page 850. The tables are built once from ICU converters ("macintosh", "ibm-37", "ibm-850").
#ifndef HV_TOOLS_HEXEDIT_HEX_TRANSLATION_H_
#define HV_TOOLS_HEXEDIT_HEX_TRANSLATION_H_

#include <array>
#include <cstdint>

namespace hv {

// Character set in which the character area shows and takes bytes.
enum TTranslationType { ttAnsi, ttDos8, ttASCII, ttMac, ttEBCDIC };

// Character sets of the "Convert" dialog, in the order of its lists.
enum TCodePage { cpAnsi, cpOem850, cpAscii7, cpMac, cpEbcdic };

using TByteTable = std::array<uint8_t, 256>;

// Mac byte -> ANSI byte for display; bytes below 128 map to themselves, 0 means no character.
const TByteTable& MacDisplayTable();
// ANSI byte -> Mac byte for entry (inverse of the display table); 0 means no character.
const TByteTable& MacEntryTable();
// EBCDIC byte -> ANSI byte for display; 0 means no character (shown as the mask character).
const TByteTable& EbcdicDisplayTable();
// ANSI byte -> EBCDIC byte for entry; 0 means no character.
const TByteTable& EbcdicEntryTable();
// OEM (code page 850) byte -> ANSI byte and back, with "?" for characters the target lacks.
const TByteTable& OemToAnsiTable();
const TByteTable& AnsiToOemTable();

// The Unicode character of an ANSI byte (the five unassigned bytes give their C1 control).
char16_t AnsiToUnicode(uint8_t ansi);
// The ANSI byte of a Unicode character, or -1 when Windows-1252 lacks it.
int UnicodeToAnsi(char32_t ch);

// The character shown for byte `b` in the character area.
char16_t DisplayChar(uint8_t b, TTranslationType translation, bool maskWhiteSpaces,
                     char16_t maskChar);

// The byte that the ANSI character `ansi` gives when typed or searched for, or -1 when the
// translation has no such character.
int EntryByte(uint8_t ansi, TTranslationType translation);

// Converts one byte from one character set to another through the Windows set.
uint8_t ConvertCodePageByte(uint8_t b, TCodePage from, TCodePage to);

// Lower case of an ANSI byte (Windows-1252 letters, accented ones included), and the table of
// all 256 for loops.
uint8_t AnsiLowerByte(uint8_t ansi);
const TByteTable& AnsiLowerTable();

}  // namespace hv

#endif  // HV_TOOLS_HEXEDIT_HEX_TRANSLATION_H_
