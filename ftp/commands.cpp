// FTP engine: sending commands, assembling replies and dispatching them by command state.
//
// A command is one line; the engine awaits one reply at a time (reply phase 2, with the command
// state naming the handler). Reply lines arrive from the line splitter and are assembled:
//   1. every line is logged at once (kind 3) and kept for the reply (up to MaxReplyLines);
//   2. the first line must be a reply line ("DDD " or "DDD-"); when it is not, an error is
//      logged and the reply stays open;
//   3. the reply ends with the first line if it has a blank after its code, else with a later
//      "DDD " line; a different code there is logged as a warning, the first line's code counts;
//      after an unreadable first line the final line's code is taken;
//   4. the complete reply is dispatched by phase (greeting or command) and then dropped.
// Every handler returns the engine to idle before it notifies the owner, so that the owner may
// send the next command from inside the notification. Empty lines are ignored.
//
// Arguments come from users and from listings of the server, so a CR or LF in them would start
// a second command: such arguments are refused.
#include "ftp.h"

#include "framework/dispatch_scope.h"

#include "ftp_owner.h"
#include "reply.h"
#include "telnet.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// True when the text would break out of its command line.
static bool holds_line_break(const char *text)
{
    return text && std::strpbrk(text, "\r\n") != nullptr;
}

FtpResult FTP::ReplyResult() const
{
    return ReplyCodeToResult(m_replyCode);
}

void FTP::SetIdle()
{
    m_replyPhase = PHASE_IDLE;
    m_commandState = CMD_NONE;
}

void FTP::Log(LPCSTR text, int kind)
{
    if (!text || !m_owner)
        return;
    LineEntry entry;
    entry.text = text;
    entry.length = static_cast<int>(std::strlen(text));
    entry.kind = kind;
    m_owner->OnLogLines(&entry, 1);
}

FtpResult FTP::SendCommand(LPCSTR verb, LPCSTR argument, FtpCommandState state, LPCSTR logText)
{
    if (!m_control || !verb || !*verb)
        return FTP_E_FAILED;
    if (holds_line_break(verb) || holds_line_break(argument))
        return FTP_E_INVALID_ARGUMENT;
    std::string line;
    try {
        line = verb;
        if (argument && *argument) {
            line += ' ';
            line += argument;
        }
    } catch (const std::bad_alloc &) {
        return FTP_E_OUT_OF_MEMORY;
    }
    FtpResult result = m_control->SendLine(line.data(), static_cast<int>(line.size()));
    if (result != FTP_OK)
        return result;
    m_replyPhase = PHASE_COMMAND;
    m_commandState = state;
    Log(logText ? logText : line.c_str(), LINE_SENT);
    return FTP_PENDING;
}

FtpResult FTP::Quote(LPCSTR line)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    if (!m_control || !line || !*line)
        return FTP_E_FAILED;
    if (holds_line_break(line))
        return FTP_E_INVALID_ARGUMENT;
    FtpResult result = m_control->SendLine(line, static_cast<int>(std::strlen(line)));
    if (result != FTP_OK)
        return result;
    m_replyPhase = PHASE_COMMAND;
    m_commandState = CMD_RAW;
    Log(line, LINE_SENT);
    return FTP_PENDING;
}

FtpResult FTP::CommandIfIdle(LPCSTR verb, LPCSTR argument, FtpCommandState state)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    return SendCommand(verb, argument, state);
}

FtpResult FTP::ChangeDirectory(LPCSTR path) { return CommandIfIdle("CWD", path, CMD_CWD); }
FtpResult FTP::MakeDirectory(LPCSTR path) { return CommandIfIdle("MKD", path, CMD_MKD); }
FtpResult FTP::RemoveDirectory(LPCSTR path) { return CommandIfIdle("RMD", path, CMD_RMD); }
FtpResult FTP::Delete(LPCSTR path) { return CommandIfIdle("DELE", path, CMD_DELE); }
FtpResult FTP::Site(LPCSTR text) { return CommandIfIdle("SITE", text, CMD_SITE); }
FtpResult FTP::System() { return CommandIfIdle("SYST", nullptr, CMD_SYST); }
FtpResult FTP::Noop() { return CommandIfIdle("NOOP", nullptr, CMD_NOOP); }
FtpResult FTP::PrintDirectory() { return CommandIfIdle("PWD", nullptr, CMD_PWD); }

FtpResult FTP::Rename(LPCSTR from, LPCSTR to)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    if (holds_line_break(to))
        return FTP_E_INVALID_ARGUMENT;
    m_renameTarget = to;
    return SendCommand("RNFR", from, CMD_RNFR);
}

void FTP::ProcessReplyLines(const std::vector<std::string> &lines)
{
    fw::DispatchScope scope(this);
    for (const std::string &line : lines) {
        if (line.empty())
            continue;
        AddReplyLine(line);
        if (!scope.alive())
            return;   // the owner deleted the engine from a notification
    }
}

void FTP::AddReplyLine(const std::string &line)
{
    LineEntry entry;
    entry.text = line.c_str();
    entry.length = static_cast<int>(line.size());
    entry.kind = LINE_RECEIVED;
    fw::DispatchScope scope(this);
    m_owner->OnLogLines(&entry, 1);
    if (!scope.alive())
        return;

    ++m_replyLineCount;
    if (static_cast<int>(m_replyTexts.size()) < MaxReplyLines) {
        m_replyTexts.push_back(line);
    } else if (static_cast<int>(m_replyTexts.size()) == MaxReplyLines) {
        // Keep the memory of an endless reply bounded; the final line is still recognised.
        Log("Reply from server has too many lines; further lines are not kept.", LINE_WARNING);
        m_replyTexts.push_back(std::string());
    }

    ReplyCodeLine parsed;
    bool parses = ParseReplyCode(line.data(), static_cast<int>(line.size()), parsed);
    if (m_replyLineCount == 1) {
        if (!parses) {
            m_replyCode = -1;
            Log("Invalid syntax for first reply line from server.", LINE_ERROR);
            return;
        }
        m_replyCode = parsed.code;
        std::memcpy(m_replyDigits, parsed.digits, sizeof(m_replyDigits));
        if (!parsed.continues) {
            m_finalLine = CString(line.data(), static_cast<int>(line.size()));
            CompleteReply();
        }
        return;
    }
    if (!parses || parsed.continues)
        return;   // text inside the reply
    if (m_replyCode == -1) {
        m_replyCode = parsed.code;
        std::memcpy(m_replyDigits, parsed.digits, sizeof(m_replyDigits));
    } else if (parsed.code != m_replyCode) {
        Log("Reply code mismatch in multi-line reply from server.", LINE_WARNING);
    }
    m_finalLine = CString(line.data(), static_cast<int>(line.size()));
    CompleteReply();
}

void FTP::CompleteReply()
{
    // The lines move out first: a handler that pumps messages may start the next reply.
    std::vector<std::string> texts;
    texts.swap(m_replyTexts);
    m_replyLineCount = 0;
    std::vector<LineEntry> entries;
    entries.reserve(texts.size());
    for (const std::string &text : texts) {
        if (text.empty())
            continue;
        LineEntry entry;
        entry.text = text.c_str();
        entry.length = static_cast<int>(text.size());
        entry.kind = LINE_RECEIVED;
        entries.push_back(entry);
    }
    m_replyEntries = entries.data();
    m_replyEntryCount = static_cast<int>(entries.size());
    fw::DispatchScope scope(this);
    DispatchReply();
    if (!scope.alive())
        return;
    m_replyEntries = nullptr;
    m_replyEntryCount = 0;
}

void FTP::DispatchReply()
{
    switch (m_replyPhase) {
    case PHASE_IDLE:
        break;   // unsolicited: logged, nothing else
    case PHASE_GREETING:
        OnGreeting();
        break;
    case PHASE_COMMAND:
        DispatchCommandReply(m_commandState);
        break;
    default:
        SetIdle();
        break;
    }
}

void FTP::DispatchCommandReply(FtpCommandState state)
{
    int code = m_replyCode;
    FtpResult result = ReplyResult();
    // 332 (an account is needed) keeps a code of its own whatever the command, so that the owner
    // can ask for the account and send ACCT (mapped to the general failure, a CWD, PWD, SYST or
    // SITE refused this way could never get its account).
    if (code == 332)
        result = FTP_E_NEED_ACCOUNT;
    bool positive = code >= 200 && code <= 299;
    switch (state) {
    case CMD_USER:
        OnUserReply();
        break;
    case CMD_PASS:
        OnPassReply();
        break;
    case CMD_ACCT:
        OnAcctReply();
        break;
    case CMD_CWD:
        SetIdle();
        m_owner->OnChangeDirectoryReply(result);
        break;
    case CMD_QUIT:
        SetIdle();   // the close notification follows
        break;
    case CMD_MODE:
        SetIdle();
        if (positive)
            m_currentMode = m_requestedMode;
        m_owner->OnModeReply(result);
        break;
    case CMD_STRU:
        SetIdle();
        if (positive)
            m_currentStructure = m_requestedStructure;
        m_owner->OnStructureReply(result);
        break;
    case CMD_RNFR:
        SetIdle();
        if (code >= 300 && code <= 399) {
            FtpResult sent = SendCommand("RNTO", m_renameTarget, CMD_RNTO);
            if (sent != FTP_PENDING)
                m_owner->OnRenameReply(sent);
        } else {
            m_owner->OnRenameReply(result);
        }
        break;
    case CMD_RNTO:
        SetIdle();
        m_owner->OnRenameReply(result);
        break;
    case CMD_DELE:
        SetIdle();
        m_owner->OnDeleteReply(result);
        break;
    case CMD_RMD:
        SetIdle();
        m_owner->OnRemoveDirectoryReply(result);
        break;
    case CMD_MKD:
        SetIdle();
        m_owner->OnMakeDirectoryReply(result);
        break;
    case CMD_PWD:
        SetIdle();
        if (positive) {
            SimpleString path;
            bool tooLong = false;
            if (ParseQuotedPath(m_finalLine, m_finalLine.GetLength(), path, &tooLong)) {
                m_owner->OnPrintDirectoryReply(FTP_OK, path.Text());
            } else {
                if (tooLong) {
                    char text[96];
                    std::snprintf(text, sizeof(text),
                                  "Directory path from server is longer than %d bytes.", MaxDirectoryPath);
                    Log(text, LINE_WARNING);
                }
                m_owner->OnPrintDirectoryReply(FTP_E_FAILED, nullptr);
            }
        } else {
            m_owner->OnPrintDirectoryReply(result, nullptr);
        }
        break;
    case CMD_SITE:
        SetIdle();
        m_owner->OnSiteReply(m_replyEntries, m_replyEntryCount, result);
        break;
    case CMD_SYST:
        SetIdle();
        if (positive)
            m_owner->OnSystemReply(ParseSystemType(m_finalLine, m_finalLine.GetLength()), FTP_OK);
        else
            m_owner->OnSystemReply(0, result);
        break;
    case CMD_GENERIC:
        SetIdle();
        m_owner->OnGenericReply(m_replyEntries, m_replyEntryCount, result);
        break;
    case CMD_NOOP:
        SetIdle();
        m_owner->OnNoopReply(result);
        break;
    case CMD_SIZE:
        OnSizeCommandReply();
        break;
    case CMD_RAW:
        if (OnProxyOpenReply())
            break;
        SetIdle();
        m_owner->OnQuoteReply(m_replyEntries, m_replyEntryCount, FTP_OK);
        break;
    case CMD_PORT:
    case CMD_PASV:
    case CMD_TYPE:
    case CMD_RETR:
    case CMD_STOR:
    case CMD_REST:
    case CMD_ABOR:
    case CMD_LIST:
        // Data-connection commands are sequenced by the transfer code.
        OnDataCommandReply(state);
        break;
    default:
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Reply for unknown command state %d.", state);
            Log(text, LINE_ERROR);
        }
        SetIdle();
        break;
    }
}
