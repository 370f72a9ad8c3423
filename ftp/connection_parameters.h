// ConnectionParameters: where and how one FTP session connects.
//
// A plain record, copied by value from the session into the engine at connect time. The
// firewall login modes are the engine's: 1 SOCKS (below the control connection), 2 to 6 the FTP
// proxy login styles carried out over the control connection (see login.cpp).
#pragma once

#include "framework/cstring.h"

#include <windows.h>

enum FirewallLoginMode {
    FIREWALL_NONE = 0,
    FIREWALL_SOCKS = 1,              // SOCKS 4 or 5; the variant says which
    FIREWALL_OPEN = 2,               // OPEN host, then a plain login
    FIREWALL_USER_AT_COLON = 3,      // USER user@host:port
    FIREWALL_USER_AT_BLANK = 4,      // USER user@host port
    FIREWALL_LOGIN_FIRST = 5,        // USER/PASS at the firewall, then USER user@host port
    FIREWALL_USER_FWUSER = 6,        // USER user@host fwuser, PASS, ACCT firewall password
};

struct ConnectionParameters {
    CString m_userName;                 // sent with USER
    CString m_hostAddress;              // host name or dotted IPv4 address
    int m_useSpecifiedPort = 0;         // 0: the server port is 21 whatever m_port holds
    int m_port = 0;                     // low 16 bits used
    int m_firewall = 0;                 // non-zero: connect to the firewall instead of the host
    CString m_firewallAddress;
    int m_firewallPort = 0;             // low 16 bits used
    CString m_firewallUser;
    CString m_firewallPassword;         // plain text in memory
    int m_firewallLoginMode = FIREWALL_NONE;
    int m_socksVariant = -1;            // 4 SOCKS 4; 5 SOCKS 5 without authentication; other
                                        // SOCKS 5 offering user name and password too

    // The host's port as used: 21 unless the use-specified-port flag is set.
    WORD ServerPort() const { return m_useSpecifiedPort ? static_cast<WORD>(m_port & 0xFFFF) : 21; }
    WORD FirewallPort() const { return static_cast<WORD>(m_firewallPort & 0xFFFF); }
};
