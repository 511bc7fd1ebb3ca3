// TEasyLexer: the SQL text of a query as commands of tokens.
//
// The whole text is scanned once, when the lexer is created: it is split into commands at
// ";" (empty commands are dropped), comments ("--" to the end of the line, "/* ... */") are
// skipped, and every token keeps the line and column (both from 1) where it starts. Lexical
// errors raise ETblException: 1 missing ")", 2 unexpected ")", 3 unterminated string,
// 44 invalid character in a number.
//
// The parser reads one command at a time: NextCommand() selects the next command, then
// CurrentToken()/Advance() walk its tokens; Position()/SetPosition() let it backtrack.
//
//   TEasyLexer lexer("select 1; select 2");
//   while (lexer.NextCommand()) { ... lexer.CurrentToken() ... lexer.Advance(); }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/sql_param.h"

namespace hv {

enum TTokenType : uint8_t {
  tktNone = 0,             // no token: end of the command
  tktString = 1,           // names and operators
  tktQuotedString = 2,     // text in single or double quotes; text, date, time, BLOB params
  tktBracketedString = 3,  // a name in square brackets
  tktInt = 4,              // integer numbers and integer parameters
  tktFloat = 5,            // numbers with "." or an exponent; float parameters
  tktReservedWord = 6,     // a name whose upper-case text is a reserved word
  tktParam = 7,            // ":name" with no supplied parameter of that name
  tktLeftParenthesis = 8,
  tktRightParenthesis = 9,
  tktComma = 10,
  tktDot = 11,
};

// The engine's reserved words, numbered from 1 in this order (rwNone = 0).
enum TReservedWord : int16_t {
  rwNone = 0,
  rwACTION,
  rwADD,
  rwALL,
  rwALLOCATE,
  rwALTER,
  rwAND,
  rwANY,
  rwARE,
  rwAS,
  rwASC,
  rwASSERTION,
  rwAT,
  rwAUTHORIZATION,
  rwAVG,
  rwBEGIN,
  rwBETWEEN,
  rwBIT,
  rwBIT_LENGTH,
  rwBOTH,
  rwBY,
  rwCASCADE,
  rwCASCADED,
  rwCASE,
  rwCAST,
  rwCATALOG,
  rwCHAR,
  rwCHARACTER,
  rwCHAR_LENGTH,
  rwCHARACTER_LENGTH,
  rwCHECK,
  rwCLOSE,
  rwCOALESCE,
  rwCOLLATE,
  rwCOLLATION,
  rwCOLUMN,
  rwCOMMIT,
  rwCONNECT,
  rwCONNECTION,
  rwCONSTRAINT,
  rwCONSTRAINTS,
  rwCONTINUE,
  rwCONVERT,
  rwCORRESPONDING,
  rwCOUNT,
  rwCREATE,
  rwCROSS,
  rwCURRENT,
  rwCURRENT_DATE,
  rwCURRENT_TIME,
  rwCURRENT_TIMESTAMP,
  rwCURRENT_USER,
  rwCURSOR,
  rwDATE,
  rwDAY,
  rwDEALLOCATE,
  rwDEC,
  rwDECIMAL,
  rwDECLARE,
  rwDEFAULT,
  rwDEFERRABLE,
  rwDEFERRED,
  rwDELETE,
  rwDESC,
  rwDESCRIBE,
  rwDESCRIPTOR,
  rwDIAGNOSTICS,
  rwDISCONNECT,
  rwDISTINCT,
  rwDOMAIN,
  rwDOUBLE,
  rwDROP,
  rwELSE,
  rwEND,
  rwEND_EXEC,
  rwESCAPE,
  rwEXCEPT,
  rwEXCEPTION,
  rwEXEC,
  rwEXECUTE,
  rwEXISTS,
  rwEXTERNAL,
  rwEXTRACT,
  rwFALSE,
  rwFETCH,
  rwFIRST,
  rwFLOAT,
  rwFOR,
  rwFOREIGN,
  rwFOUND,
  rwFROM,
  rwFULL,
  rwGET,
  rwGLOBAL,
  rwGO,
  rwGOTO,
  rwGRANT,
  rwGROUP,
  rwHAVING,
  rwHOUR,
  rwIDENTITY,
  rwIMMEDIATE,
  rwIN,
  rwINDICATOR,
  rwINITIALLY,
  rwINNER,
  rwINPUT,
  rwINSENSITIVE,
  rwINSERT,
  rwINT,
  rwINTEGER,
  rwINTERSECT,
  rwINTERVAL,
  rwINTO,
  rwIS,
  rwISNULL,
  rwISOLATION,
  rwJOIN,
  rwKEY,
  rwLANGUAGE,
  rwLAST,
  rwLEADING,
  rwLEFT,
  rwLEVEL,
  rwLIKE,
  rwLOCAL,
  rwLOWER,
  rwMATCH,
  rwMAX,
  rwMEMORY,
  rwMIN,
  rwMINUS,
  rwMINUTE,
  rwMODULE,
  rwMONTH,
  rwNAMES,
  rwNATIONAL,
  rwNATURAL,
  rwNCHAR,
  rwNEXT,
  rwNO,
  rwNOT,
  rwNULL,
  rwNULLIF,
  rwNUMERIC,
  rwOCTET_LENGTH,
  rwOF,
  rwON,
  rwONLY,
  rwOPEN,
  rwOPTION,
  rwOR,
  rwORDER,
  rwOUTER,
  rwOUTPUT,
  rwOVERLAPS,
  rwPAD,
  rwPARTIAL,
  rwPOSITION,
  rwPRECISION,
  rwPREPARE,
  rwPRESERVE,
  rwPRIMARY,
  rwPRIOR,
  rwPRIVILEGES,
  rwPROCEDURE,
  rwPUBLIC,
  rwREAD,
  rwREAL,
  rwREFERENCES,
  rwRELATIVE,
  rwRESTRICT,
  rwREVOKE,
  rwRIGHT,
  rwROLLBACK,
  rwROWS,
  rwSCHEMA,
  rwSCROLL,
  rwSECOND,
  rwSECTION,
  rwSELECT,
  rwSESSION,
  rwSESSION_USER,
  rwSET,
  rwSIZE,
  rwSMALLINT,
  rwSOME,
  rwSPACE,
  rwSQL,
  rwSQLCODE,
  rwSQLERROR,
  rwSQLSTATE,
  rwSUBSTRING,
  rwSUM,
  rwSYSTEM_USER,
  rwTABLE,
  rwTEMPORARY,
  rwTHEN,
  rwTIME,
  rwTIMESTAMP,
  rwTIMEZONE_HOUR,
  rwTIMEZONE_MINUTE,
  rwTO,
  rwTOP,
  rwTRAILING,
  rwTRANSACTION,
  rwTRANSLATE,
  rwTRANSLATION,
  rwTRIM,
  rwTRUE,
  rwUNION,
  rwUNIQUE,
  rwUNKNOWN,
  rwUPDATE,
  rwUPPER,
  rwUSAGE,
  rwUSER,
  rwUSING,
  rwVALUE,
  rwVALUES,
  rwVARCHAR,
  rwVARYING,
  rwVIEW,
  rwWHEN,
  rwWHENEVER,
  rwWHERE,
  rwWITH,
  rwWORK,
  rwWRITE,
  rwYEAR,
  rwZONE,
  rwPASSWORD,
  rwBLOBCOMPRESSIONLEVEL,
  rwBLOBBLOCKSIZE,
  rwLASTAUTOINC,
  rwMODIFY,
  rwNEW,
  rwINDEX,
  rwNOCASE,
  rwLTRIM,
  rwRTRIM,
  rwPOS,
  rwLENGTH,
  rwSYSDATE,
  rwNOW,
  rwTODATE,
  rwTOSTRING,
  rwAUTOINDEXES,
  rwNOAUTOINDEXES,
  rwQUARTER,
  rwWEEKDAY,
  rwDAYOFWEEK,
  rwDAYNAME,
  rwMONTHNAME,
  rwMSECOND,
  rwABS,
  rwCEILING,
  rwCEIL,
  rwFLOOR,
  rwMOD,
  rwPOWER,
  rwPOW,
  rwRANDOM,
  rwRAND,
  rwROUND,
  rwSIGN,
  rwTRUNCATE,
  rwTRUNC,
  rwSHL,
  rwSHR,
  rwXOR,
  rwHEX,
};

inline constexpr int kReservedWordCount = 271;

// The text of a reserved word ("END-EXEC" for rwEND_EXEC); empty for rwNone.
std::string_view ReservedWordText(TReservedWord word);
// The reserved word whose text equals `text` ignoring ASCII case, or rwNone.
TReservedWord FindReservedWord(std::string_view text);

struct TToken {
  TTokenType TokenType = tktNone;
  TReservedWord ReservedWord = rwNone;
  std::string Text;  // UTF-8; quotes and brackets removed, doubled quotes made single
  int LineNum = 0;
  int ColumnNum = 0;
  bool HasWideValue = false;  // a wide-string parameter's value
  std::u16string WideValue;

  bool Is(TReservedWord word) const { return TokenType == tktReservedWord && ReservedWord == word; }
  // A tktString token with exactly this text (operators: "=", "<>", "*", ...).
  bool IsSymbol(std::string_view symbol) const { return TokenType == tktString && Text == symbol; }
};

class TEasyLexer {
 public:
  // Scans `sql` (UTF-8). With `params`, ":name" tokens take the value of the parameter of
  // that name. Raises ETblException 1, 2, 3 or 44.
  explicit TEasyLexer(std::string_view sql, const TSQLParams* params = nullptr);

  int CommandCount() const { return static_cast<int>(commands_.size()); }
  // Selects the next command (the first one on the first call); false when none is left.
  bool NextCommand();
  // The index of the selected command, -1 before the first NextCommand().
  int CommandIndex() const { return command_; }

  // The token at the read position; a tktNone token (with the position just past the last
  // token) at the end of the command.
  const TToken& CurrentToken() const { return TokenAt(pos_); }
  // The token `n` places after the read position (look-ahead).
  const TToken& NextToken(int n = 1) const { return TokenAt(pos_ + n); }
  void Advance() {
    if (pos_ < TokenCount()) ++pos_;
  }
  bool AtEnd() const { return pos_ >= TokenCount(); }
  int Position() const { return pos_; }
  void SetPosition(int pos) { pos_ = pos; }

  // Tokens of the selected command.
  int TokenCount() const;
  const TToken& TokenAt(int index) const;
  // The last token of the selected command (a tktNone token when there is none); messages
  // about an unexpected end of the command name its line.
  const TToken& LastToken() const;
  // All tokens of command `index`.
  const std::vector<TToken>& CommandTokens(int index) const { return commands_.at(index); }

 private:
  std::vector<std::vector<TToken>> commands_;
  int command_ = -1;
  int pos_ = 0;
  TToken end_token_;  // tktNone, placed after the last token of the selected command
};

}  // namespace hv
