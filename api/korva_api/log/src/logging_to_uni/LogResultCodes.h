// The result codes the logging module answers (values of the result code
// table; the module sits below the table's own target).
#pragma once

namespace korva_log_detail {

inline constexpr int kParamInvalid = 100007;        // ERR_PARAM_INVALID
inline constexpr int kInternalError = 100010;       // ERR_INTERNAL_ERROR
inline constexpr int kCouldNotCreatePath = 260950;  // ERROR_COULD_NOT_CREATE_PATH

}  // namespace korva_log_detail
