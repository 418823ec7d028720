#pragma once

#include <string>

// A drive letter that stands for a folder for the life of the object: under
// Wine a link in the prefix's dosdevices folder, as a second disk would be
// mapped there; on Windows a substituted drive.
class ScopedDrive {
  public:
    // `letter` must not name a drive already; made() says whether it worked.
    ScopedDrive(wchar_t letter, const std::string& folder);
    ~ScopedDrive();
    ScopedDrive(const ScopedDrive&) = delete;
    ScopedDrive& operator=(const ScopedDrive&) = delete;

    bool made() const { return made_; }
    // "U:\\", say.
    std::string root() const;

  private:
    std::wstring device_; // "U:"
    std::wstring folder_;
    std::string link_; // the Unix link under Wine, empty on Windows
    bool made_ = false;
};
