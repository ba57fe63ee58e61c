#pragma once
// dashboard, today and health: commands without arguments of their own.

namespace vaxtel::cli::cmd {

struct Dashboard {
  bool operator==(const Dashboard&) const = default;
};
struct Today {
  bool operator==(const Today&) const = default;
};
struct Health {
  bool operator==(const Health&) const = default;
};

}  // namespace vaxtel::cli::cmd
