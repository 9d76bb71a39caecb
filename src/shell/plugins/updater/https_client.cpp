// The self-update's client on libcurl's easy interface, through the shell's libcurl layer (which
// gives the route of a request and the stall rule); libcurl follows the redirects itself, https
// only.
#include "shell/plugins/updater/https_client.hpp"

#include <cctype>
#include <cerrno>

#include "shell/core/curl.hpp"
#include "shell/core/platform.hpp"

namespace shell::updater {
namespace {

// State shared by the header and body callbacks of one transfer.
struct Transfer {
  // Valid only while run executes; it points at the handle that run owns.
  CURL* curl = nullptr;
  std::string reason;    // reason phrase of the latest status line
  bool refused = false;  // the body was refused because the status is not 2xx
  bool too_large = false;
  bool write_failed = false;
  int write_errno = 0;
  bool started = false;
  // Each caller sets it. on_body keeps received at or below it.
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  // fetch_text sets text and fetch_to_file sets file; on_body checks text first.
  std::string* text = nullptr;
  std::FILE* file = nullptr;
  const DownloadEvents* events = nullptr;
};

long status_of(CURL* curl) {
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// Called for each header line of each response, redirect hops included, so reason ends as the
// phrase of the last status line. "HTTP/2 200\r\n" has one space, so sp2 is npos and reason stays
// empty.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found\r\n": the text after the code.
    std::size_t sp = line.find(' ');
    std::size_t sp2 = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
    std::string_view rest = sp2 == std::string_view::npos ? std::string_view{} : line.substr(sp2 + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    t->reason = std::string(rest);
  }
  return size * n;
}

// Fires events->started once per transfer: from the first stored chunk or, for an empty body, from
// run. CURLINFO gives -1 when no length was announced, which is reported as nullopt.
void start(Transfer& t) {
  if (t.started) return;
  t.started = true;
  if (t.events && t.events->started) {
    curl_off_t len = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    t.events->started(len >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(len)) : std::nullopt);
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t len = size * n;
  long code = status_of(t->curl);
  // Checked on every chunk, so no byte of a non-2xx body is kept. The error return fails
  // curl_easy_perform, and refused tells run the cause.
  if (code < 200 || code > 299) {
    t->refused = true;
    return CURL_WRITEFUNC_ERROR;
  }
  start(*t);
  // Written as a subtraction so received + len cannot overflow, since received never exceeds
  // max_bytes. With max 10, received 8 and a 3-byte chunk, 3 > 2, so the transfer stops with none
  // of that chunk kept.
  if (len > t->max_bytes - t->received) {
    t->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->received += len;
  if (t->text) {
    t->text->append(data, len);
  } else if (t->file) {
    if (len > 0 && std::fwrite(data, 1, len, t->file) != len) {
      t->write_failed = true;
      t->write_errno = errno;
      return CURL_WRITEFUNC_ERROR;
    }
  }
  // Reported only after the bytes are stored, so the chunk lengths add up to received.
  if (t->events && t->events->chunk && len > 0) t->events->chunk(len);
  return len;
}

Result<void> run(const HttpsOptions& options, std::string_view url, Transfer& t) {
  // Checked before any handle is made, so a non-https address never reaches the network.
  if (!is_https_url(url)) return error("the update address is not https: " + std::string(url));
  curl::Easy curl = curl::new_easy();
  if (!curl) return error("no answer from the update server (the HTTP client could not start)");
  t.curl = curl.get();
  CURL* c = curl.get();
  std::string u(url);
  curl::Options o(c);
  o.set(CURLOPT_URL, u.c_str())
      .set(CURLOPT_PROTOCOLS_STR, "https")
      .set(CURLOPT_REDIR_PROTOCOLS_STR, "https")
      .set(CURLOPT_FOLLOWLOCATION, 1L)
      .set(CURLOPT_MAXREDIRS, 10L);
  // Every hop is https, so the route of https serves them all.
  const platform::ProxySettings proxy = platform::system_proxy();
  curl::set_route(o, options.trust_pem, proxy, "https");
  curl::Stall stall(options.stall_limit);
  curl::set_stall_rule(o, stall);
  o.set(CURLOPT_USERAGENT, options.user_agent.c_str())
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_HEADERFUNCTION, &on_header)
      .set(CURLOPT_HEADERDATA, &t)
      .set(CURLOPT_WRITEFUNCTION, &on_body)
      .set(CURLOPT_WRITEDATA, &t);
  if (!o.ok()) return error(std::string("no answer from the update server (") + curl_easy_strerror(o.result()) + ")");
  const CURLcode rc = stall.result(curl_easy_perform(c));
  long code = status_of(c);
  // Causes are reported in this order: a refused or non-2xx status, the size limit, a write
  // failure, then curl's error. A 404 with an empty body never reaches on_body, so the status read
  // after perform catches it.
  if (t.refused || (rc == CURLE_OK && (code < 200 || code > 299))) {
    std::string text = "the update server answered " + std::to_string(code);
    if (!t.reason.empty()) text += " " + t.reason;
    return error(std::move(text));
  }
  if (t.too_large) return error("the update server's answer is larger than " + std::to_string(t.max_bytes) + " bytes");
  if (t.write_failed) return error(platform::errno_text(t.write_errno));
  if (rc != CURLE_OK) return error(std::string("no answer from the update server (") + curl_easy_strerror(rc) + ")");
  start(t);  // an empty body still starts and finishes
  return {};
}

}  // namespace

bool is_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))) != scheme[i]) return false;
  return true;
}

Result<std::string> fetch_text(const HttpsOptions& options, std::string_view url, std::size_t max_bytes) {
  std::string body;
  Transfer t;
  t.text = &body;
  t.max_bytes = max_bytes;
  auto r = run(options, url, t);
  if (!r) return error(r.take_error());
  return body;
}

Result<void> fetch_to_file(const HttpsOptions& options, std::string_view url, std::FILE* out,
                           const DownloadEvents& events, std::uint64_t max_bytes) {
  Transfer t;
  t.file = out;
  t.events = &events;
  t.max_bytes = max_bytes;
  auto r = run(options, url, t);
  if (!r) return r;
  // Flushed only after a successful transfer. The stream stays open for the caller.
  if (std::fflush(out) != 0) return error(platform::errno_text(errno));
  return {};
}

}  // namespace shell::updater
