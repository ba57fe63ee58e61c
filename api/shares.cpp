// Share links: writing the share lookup answer.

#include "api/shares.hpp"

namespace vaxtel::api {

std::string share_response_json(const ShareResponse& response) { return record_to_pretty(response); }

}  // namespace vaxtel::api
