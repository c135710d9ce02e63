// A queue of addresses for each host, taken in turn; a request is started
// when both its host and the whole have room, and a finished HEAD that was
// refused goes out again as GET in the same slot. Nothing but libcurl's
// public interface is used; its handles are freed as each request ends.
#include "site/external_links.h"

#include <curl/curl.h>

#include <deque>
#include <map>
#include <memory>

namespace prsloom {
namespace {

// Frees the handle on every way out of a function. Url is null when curl_url fails, so it is
// tested before use.
struct UrlHandle {
  CURLU* Url = curl_url();
  ~UrlHandle() { curl_url_cleanup(Url); }
};

// Copies the part and frees libcurl's string. A part that is absent and a call that fails both
// give an empty string.
std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::string();
  std::string value = text;
  curl_free(text);
  return value;
}

// The key for the limit on each host. The port is not in it, so two ports of one host share a
// queue; addresses that do not parse share the queue of the empty name.
std::string HostOf(const std::string& address) {
  UrlHandle url;
  if (url.Url == nullptr || curl_url_set(url.Url, CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
    return std::string();
  return Part(url.Url, CURLUPART_HOST);
}

// The state of one address through its HEAD and, if needed, its GET. libcurl holds a pointer to it
// while a transfer runs, so it must not move in memory.
struct Request {
  std::size_t Index = 0;  // in the addresses
  std::string Host;
  bool Get = false;
  bool Stopped = false;  // the body began and was not read
  CURL* Easy = nullptr;
};

// The body of a GET is not wanted: the first byte of it ends the transfer.
size_t StopAtBody(char*, size_t, size_t, void* userdata) {
  static_cast<Request*>(userdata)->Stopped = true;
  // Taking fewer bytes than offered makes libcurl end the transfer with CURLE_WRITE_ERROR; Stopped
  // lets AnswerOf tell this from a real failure.
  return 0;
}

// On success the easy handle stays in the request until FetchAddresses removes and frees it. On
// failure nothing is left to free and Easy is null.
bool Start(CURLM* multi, Request* request, const std::string& address,
           const FetchSettings& settings) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return false;
  request->Easy = easy;
  request->Stopped = false;
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, request);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Holds redirects to the same two schemes, so an answer cannot lead the transfer to a local
  // file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings.MaxRedirects);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings.TimeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.ConnectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.UserAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, StopAtBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request);
  if (request->Get)
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  else
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  if (curl_multi_add_handle(multi, easy) == CURLM_OK) return true;
  curl_easy_cleanup(easy);
  request->Easy = nullptr;
  return false;
}

FetchAnswer AnswerOf(const Request& request, CURLcode result) {
  FetchAnswer answer;
  curl_easy_getinfo(request.Easy, CURLINFO_RESPONSE_CODE, &answer.Status);
  // A GET stopped at its body after a 200 counts as answered. A transfer that times out after its
  // headers does not: Status keeps the code, but Why gets libcurl's text.
  const bool answered = result == CURLE_OK || (result == CURLE_WRITE_ERROR && request.Stopped);
  if (answered && answer.Status > 0 && answer.Status < 400) {
    answer.Alive = true;
  } else if (answered && answer.Status >= 400) {
    answer.Why = "answered " + std::to_string(answer.Status);
  } else {
    answer.Why = curl_easy_strerror(result);
  }
  return answer;
}

}  // namespace

bool ExternalLinksBuilt() { return true; }

std::string FetchableAddress(const std::string& link, const std::string& base) {
  UrlHandle url;
  if (url.Url == nullptr) return std::string();
  if (!base.empty() &&
      curl_url_set(url.Url, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::string();
  // With a base set, a relative address is resolved against it.
  if (curl_url_set(url.Url, CURLUPART_URL, link.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::string();
  const std::string scheme = Part(url.Url, CURLUPART_SCHEME);
  // The flag given above lets unsupported schemes through the parser, so they are turned away
  // here.
  if (scheme != "http" && scheme != "https") return std::string();
  // A null value removes the part. A fragment is not sent to the server, so it makes no difference
  // to the fetch.
  curl_url_set(url.Url, CURLUPART_FRAGMENT, nullptr, 0);
  std::string host = Part(url.Url, CURLUPART_HOST);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  curl_url_set(url.Url, CURLUPART_HOST, host.c_str(), 0);
  return Part(url.Url, CURLUPART_URL);
}

// Runs the transfers on the calling thread and returns when they have ended. The answer at each
// index belongs to the address at the same index, and an address given twice is fetched twice.
std::vector<FetchAnswer> FetchAddresses(const std::vector<std::string>& addresses,
                                        const FetchSettings& settings) {
  std::vector<FetchAnswer> answers(addresses.size());
  if (addresses.empty()) return answers;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURLM* multi = curl_multi_init();
  // Sized once and never grown, because libcurl keeps pointers to the elements.
  std::vector<Request> requests(addresses.size());
  std::map<std::string, std::deque<std::size_t>> waiting;  // by host
  std::map<std::string, std::size_t> open;                 // by host
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    requests[i].Index = i;
    requests[i].Host = HostOf(addresses[i]);
    waiting[requests[i].Host].push_back(i);
  }
  std::size_t running = 0;
  // Counts the addresses without a final answer, whether waiting or running.
  std::size_t left = addresses.size();
  auto fill = [&] {
    // One request a host in turn, so that one host with many addresses
    // does not hold the others back.
    bool started = true;
    // With PerHost 2 and AtOnce 4, five addresses on one host and one on another start as one each
    // in the first pass and one more of the first host in the second. The third pass starts
    // nothing and ends the loop.
    while (started && running < settings.AtOnce) {
      started = false;
      for (auto& [host, queue] : waiting) {
        if (queue.empty() || open[host] >= settings.PerHost || running >= settings.AtOnce) continue;
        Request& request = requests[queue.front()];
        queue.pop_front();
        // An address that cannot start gets its answer here and takes no slot, so only `left` goes
        // down.
        if (multi == nullptr || !Start(multi, &request, addresses[request.Index], settings)) {
          answers[request.Index].Why = "could not start a request";
          --left;
          continue;
        }
        ++open[host];
        ++running;
        started = true;
      }
    }
  };
  fill();
  while (left > 0 && running > 0) {
    int active = 0;
    curl_multi_perform(multi, &active);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      // The message is no longer valid once its handle is removed, so the handle and result are
      // copied out first.
      const CURLcode result = message->data.result;
      char* data = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &data);
      Request* request = reinterpret_cast<Request*>(data);
      // Has to come before the cleanup, since the status is read from the easy handle.
      const FetchAnswer answer = AnswerOf(*request, result);
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      request->Easy = nullptr;
      // Some servers refuse HEAD with a status such as 405 or just drop the connection, yet answer
      // GET. A timeout or an unknown host is not tried again.
      const bool refused = !answer.Alive && (answer.Status >= 400 || result == CURLE_GOT_NOTHING ||
                                             result == CURLE_RECV_ERROR);
      if (!request->Get && refused) {
        request->Get = true;
        // Going on here skips the decrements below, so the GET keeps the slot of its HEAD. If it
        // cannot start, the answer to the HEAD stands.
        if (Start(multi, request, addresses[request->Index], settings)) continue;
      }
      answers[request->Index] = answer;
      --open[request->Host];
      --running;
      --left;
    }
    // Fills the freed slots before waiting. The wait then depends on `running`, since `active` was
    // counted before these starts, and it lasts 100 ms at most.
    fill();
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  curl_multi_cleanup(multi);
  return answers;
}

}  // namespace prsloom
