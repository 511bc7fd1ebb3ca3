/*
 * Builds query parameters through one factory per value kind and finds a parameter by name. Each
 * factory sets the name and type, clears IsNull and stores the value only in the field its kind
 * reads; OfNull stores no value and leaves IsNull at its default of true.
 */
#include "engine/sql/sql_param.h"

#include <utility>

#include "engine/container/locale_text.h"

namespace hv {

TSQLParam TSQLParam::OfString(std::string name, std::string value) {
  TSQLParam p;
  p.Name = std::move(name);
  p.DataType = TSQLParamType::String;
  p.IsNull = false;
  p.Text = std::move(value);
  return p;
}

TSQLParam TSQLParam::OfInteger(std::string name, int64_t value, TSQLParamType type) {
  TSQLParam p;
  p.Name = std::move(name);
  p.DataType = type;
  p.IsNull = false;
  p.Int = value;
  return p;
}

TSQLParam TSQLParam::OfFloat(std::string name, double value, TSQLParamType type) {
  TSQLParam p;
  p.Name = std::move(name);
  p.DataType = type;
  p.IsNull = false;
  p.Float = value;
  return p;
}

// Dates and times are held as date-time numbers in Float, so this only forwards to OfFloat with
// the caller's type.
TSQLParam TSQLParam::OfDateTime(std::string name, double value, TSQLParamType type) {
  return OfFloat(std::move(name), value, type);
}

TSQLParam TSQLParam::OfNull(std::string name, TSQLParamType type) {
  TSQLParam p;
  p.Name = std::move(name);
  p.DataType = type;
  return p;
}

// Linear scan in vector order; when two parameters share a name apart from case, the first one is
// returned.
const TSQLParam* FindSQLParam(const TSQLParams& params, std::string_view name) {
  for (const TSQLParam& p : params) {
    if (AnsiSameText(p.Name, name)) return &p;
  }
  return nullptr;
}

}  // namespace hv
