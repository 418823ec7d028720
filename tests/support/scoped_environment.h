#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets `name` to `value`, or unsets it when there is no value, as getenv sees it.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

// Sets or unsets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void set(const std::optional<std::string>& value) { setEnvironmentVariable(name_, value); }
    std::string name_;
    std::optional<std::string> old_;
};
