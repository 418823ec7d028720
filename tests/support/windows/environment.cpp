#include "../scoped_environment.h"

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    // An empty value removes the variable, as unset does.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
}
