// coffer32's settings for a test that starts the real program: a throw-away settings root under
// HKEY_CURRENT_USER (the program reads it from COFFER_SETTINGS_ROOT) with setup already done (the
// version stamp of an installed copy) and the start-up questions answered, and optionally a
// temporary folder of its own (CYTMP). Everything is taken back when the object goes.
#pragma once
#include <string>

namespace testenv {

class CofferSettings {
public:
    // name: the test's key under Software\CofferTests; the root is that key's "Coffer".
    explicit CofferSettings(const std::string &name);
    ~CofferSettings();
    CofferSettings(const CofferSettings &) = delete;
    CofferSettings &operator=(const CofferSettings &) = delete;

    // A string value of a settings section ("Programs", "Coffer", ...).
    void set(const std::string &section, const std::string &name, const std::string &value) const;
    // The program's temporary folder (created when missing); CYTMP is unset again at the end.
    void use_temp_folder(const std::string &folder);
    const std::string &root() const { return m_root; }

private:
    std::string m_base, m_root;
};

}  // namespace testenv
