// Websites: writing the website record.

#include "api/websites.hpp"

namespace vaxtel::api {

std::string website_json(const Website& website) { return record_to_pretty(website); }

}  // namespace vaxtel::api
