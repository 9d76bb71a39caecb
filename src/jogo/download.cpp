// The download client on libcurl's multi interface, through the shell's libcurl layer (which
// gives the route of a request and the stall rule). One multi handle per client holds the
// connection cache, so the requests of a run reuse their connections; each request is one easy
// handle. Redirects are followed here, not by libcurl, so that every refusal has its own text.
// A body is pulled: each read drives the transfer until libcurl has handed over some data, then
// returns all that has gathered as one piece; the transfer pauses while a receive buffer's worth
// waits unread, so nothing is held beyond that.
#include "jogo/download.hpp"

#include <chrono>
#include <functional>
#include <utility>

#include "jogo/endereco.hpp"
#include "jogo/razoes_http.hpp"
#include "shell/core/curl.hpp"
#include "shell/core/platform.hpp"
#include "shell/core/utf8.hpp"

#ifndef TORVANEL_HOST_DOWNLOAD
#error "TORVANEL_HOST_DOWNLOAD must be defined by the build"
#endif

namespace jogo {
namespace {

constexpr int kMaxRedirecionamentos = 10;
constexpr long kTamanhoBuffer = 128 * 1024;
constexpr char kErroCorpo[] = "error decoding response body";

std::string sem_conexao(const std::string& causa) { return "sem conexão com o servidor do jogo (" + causa + ")"; }

std::string com_endereco(const char* tipo, const std::string& texto) {
  return std::string(tipo) + " for url (" + texto + ")";
}

bool redirecionamento(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the client's requests share: the multi handle (connection and name caches), the trust
// anchors and the settings. Lives as long as the client or any response of it.
struct Conexoes {
  shell::curl::Multi multi;
  bool so_https = false;
  std::chrono::milliseconds limite_parado{};  // the stall rule's bound
  std::string raizes;
  shell::platform::ProxySettings proxy;
  shell::curl::List cabecalhos;
};

// One request of one address (a redirect is a new one).
struct Transferencia {
  explicit Transferencia(std::shared_ptr<Conexoes> c) : con(std::move(c)), parada(con->limite_parado) {}

  std::shared_ptr<Conexoes> con;
  shell::curl::Easy easy;
  bool no_multi = false;

  long status = 0;
  bool cabecalho_pronto = false;
  std::optional<std::string> location;

  std::string pendente;  // body data that libcurl handed over and nobody has taken yet
  std::string entregue;  // the piece last handed to the caller
  bool terminou = false;
  CURLcode resultado = CURLE_OK;

  shell::curl::Stall parada;

  ~Transferencia() {
    if (no_multi) curl_multi_remove_handle(con->multi.get(), easy.get());
  }

  static size_t cabecalho(char* dados, size_t, size_t n, void* eu) {
    auto& t = *static_cast<Transferencia*>(eu);
    if (t.cabecalho_pronto) return n;  // trailers
    std::string_view linha(dados, n);
    if (linha.starts_with("HTTP/")) {
      t.location.reset();
    } else if (linha == "\r\n" || linha == "\n") {
      long codigo = 0;
      curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &codigo);
      if (codigo >= 200 || codigo == 101) {
        t.status = codigo;
        t.cabecalho_pronto = true;
      }
    } else if (linha.size() > 9 && curl_strnequal(linha.data(), "location:", 9)) {
      linha.remove_prefix(9);
      while (!linha.empty() && (linha.front() == ' ' || linha.front() == '\t')) linha.remove_prefix(1);
      while (!linha.empty() && static_cast<unsigned char>(linha.back()) <= ' ') linha.remove_suffix(1);
      t.location = std::string(linha);
    }
    return n;
  }

  // Takes the pieces that libcurl hands over (at most 16 KiB each) until a receive buffer's worth
  // waits to be taken, and only then pauses: a pause makes libcurl set aside and copy the rest of
  // its buffer, so pausing at every piece would copy most bytes several times over.
  static size_t corpo(char* dados, size_t, size_t n, void* eu) {
    auto& t = *static_cast<Transferencia*>(eu);
    if (t.pendente.size() >= static_cast<size_t>(kTamanhoBuffer)) {
      t.parada.set_paused(true);
      return CURL_WRITEFUNC_PAUSE;
    }
    t.pendente.append(dados, n);
    return n;
  }

  // Drives every transfer of the client until `pronto` holds or this one has ended. Only the
  // time spent here counts towards the stall bound.
  void avancar(const std::function<bool()>& pronto) {
    CURLM* m = con->multi.get();
    parada.restart();
    while (!pronto() && !terminou) {
      int ativos = 0;
      if (curl_multi_perform(m, &ativos) != CURLM_OK) {
        terminou = true;
        resultado = CURLE_FAILED_INIT;
        break;
      }
      int restam = 0;
      while (CURLMsg* msg = curl_multi_info_read(m, &restam)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transferencia* outra = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &outra);
        if (outra != nullptr) {
          outra->terminou = true;
          outra->resultado = msg->data.result;
        }
      }
      if (pronto() || terminou) break;
      curl_multi_poll(m, nullptr, 0, 1000, nullptr);
    }
  }

  void retomar() {
    if (parada.paused()) {
      parada.set_paused(false);
      curl_easy_pause(easy.get(), CURLPAUSE_CONT);
    }
  }
};

// One request set up and added to the client's multi handle; null when libcurl refuses it.
std::unique_ptr<Transferencia> iniciar(const std::shared_ptr<Conexoes>& con, const Endereco& e) {
  auto t = std::make_unique<Transferencia>(con);
  t->easy = shell::curl::new_easy();
  if (!t->easy) return nullptr;
  shell::curl::Options o(t->easy.get());
  o.set(CURLOPT_URL, e.pedido.c_str())
      .set(CURLOPT_PRIVATE, t.get())
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_FOLLOWLOCATION, 0L)
      .set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      .set(CURLOPT_USERAGENT, "TORVANEL-launcher")
      .set(CURLOPT_HTTPHEADER, con->cabecalhos.get())
      .set(CURLOPT_HTTP_CONTENT_DECODING, 0L)
      .set(CURLOPT_BUFFERSIZE, kTamanhoBuffer);

  // Every hop of a redirect is its own request, with the route of its own scheme.
  shell::curl::set_route(o, con->raizes, con->proxy, e.esquema);
  // A connection, response head or body that moves no byte for the stall bound ends the request.
  shell::curl::set_stall_rule(o, t->parada);

  if (!e.usuario.empty() || !e.senha.empty()) {
    o.set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC))
        .set(CURLOPT_USERNAME, e.usuario.c_str())
        .set(CURLOPT_PASSWORD, e.senha.c_str());
  }

  o.set(CURLOPT_HEADERFUNCTION, &Transferencia::cabecalho)
      .set(CURLOPT_HEADERDATA, t.get())
      .set(CURLOPT_WRITEFUNCTION, &Transferencia::corpo)
      .set(CURLOPT_WRITEDATA, t.get());
  if (!o.ok()) return nullptr;
  if (curl_multi_add_handle(con->multi.get(), t->easy.get()) != CURLM_OK) return nullptr;
  t->no_multi = true;
  return t;
}

// A local test base names the host 127.0.0.1 and a port, and nothing else before its path: no
// user information (so "http://127.0.0.1:1@outro.host/" is another host), no other host.
bool base_local(std::string_view v) {
  constexpr std::string_view inicio = "http://127.0.0.1:";
  if (!v.starts_with(inicio)) return false;
  const std::string_view resto = v.substr(inicio.size());
  const std::size_t fim_porta = resto.find_first_not_of("0123456789");
  if (fim_porta == 0) return false;
  // By the URL rules the authority ends at the first "/", "?", "#" or "\" (read as "/" in http).
  constexpr std::string_view fim_autoridade = "/?#\\";
  if (fim_porta != std::string_view::npos && fim_autoridade.find(resto[fim_porta]) == std::string_view::npos) {
    return false;
  }
  const auto e = analisar_endereco(v);
  return e && e->host == "127.0.0.1" && e->usuario_cod.empty() && e->senha_cod.empty();
}

}  // namespace

std::string base_jogo() {
  if (auto v = shell::platform::env_var("TORVANEL_JOGO_BASE"); v && (v->starts_with("https://") || base_local(*v))) {
    if (v->back() != '/') v->push_back('/');
    return *v;
  }
  return "https://" TORVANEL_HOST_DOWNLOAD "/jogo/";
}

// ---- RespostaDownload ----

struct RespostaDownload::Impl {
  std::unique_ptr<Transferencia> t;
  bool falhou = false;
};

RespostaDownload::RespostaDownload(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RespostaDownload::RespostaDownload(RespostaDownload&&) noexcept = default;
RespostaDownload& RespostaDownload::operator=(RespostaDownload&&) noexcept = default;
RespostaDownload::~RespostaDownload() = default;

int RespostaDownload::status() const { return static_cast<int>(impl_->t->status); }

Resultado<std::optional<std::string_view>> RespostaDownload::proximo_pedaco() {
  Transferencia& t = *impl_->t;
  if (impl_->falhou) return error(kErroCorpo);
  t.entregue.clear();
  t.retomar();
  t.avancar([&] { return !t.pendente.empty(); });
  if (!t.pendente.empty()) {
    t.entregue.swap(t.pendente);
    return std::optional<std::string_view>(t.entregue);
  }
  if (t.resultado != CURLE_OK) {
    impl_->falhou = true;
    return error(kErroCorpo);
  }
  return std::optional<std::string_view>();
}

Resultado<shell::ByteBuffer> RespostaDownload::ler_bytes(std::size_t limite, std::string_view excedido) {
  shell::ByteBuffer tudo;
  for (;;) {
    auto p = proximo_pedaco();
    if (!p) return error(p.take_error());
    if (!p.value()) return tudo;
    if (p.value()->size() > limite - tudo.size()) return error(std::string(excedido));
    tudo.append(*p.value());
  }
}

Resultado<std::string> RespostaDownload::ler_texto(std::size_t limite, std::string_view excedido) {
  auto b = ler_bytes(limite, excedido);
  if (!b) return error(b.take_error());
  if (shell::utf8_valid(*b)) return std::string(b->view());
  return shell::utf8_lossy(*b);
}

// ---- ClienteDownload ----

struct ClienteDownload::Impl {
  std::shared_ptr<Conexoes> con;
};

ClienteDownload::ClienteDownload(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ClienteDownload::ClienteDownload(ClienteDownload&&) noexcept = default;
ClienteDownload& ClienteDownload::operator=(ClienteDownload&&) noexcept = default;
ClienteDownload::~ClienteDownload() = default;

Resultado<ClienteDownload> ClienteDownload::criar(std::string_view base) { return criar(base, AjustesDownload{}); }

Resultado<ClienteDownload> ClienteDownload::criar(std::string_view base, const AjustesDownload& ajustes) {
  auto con = std::make_shared<Conexoes>();
  con->multi = shell::curl::new_multi();
  con->cabecalhos.reset(curl_slist_append(nullptr, "Accept: */*"));
  if (!con->multi || !con->cabecalhos) return error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  con->so_https = base.substr(0, 8) == "https://";
  con->limite_parado = ajustes.limite_parado;
  con->raizes = shell::curl::trusted_roots(ajustes.raizes_extra);
  con->proxy = shell::platform::system_proxy();
  auto impl = std::make_unique<Impl>();
  impl->con = std::move(con);
  return ClienteDownload(std::move(impl));
}

Resultado<RespostaDownload> ClienteDownload::buscar(std::string_view endereco) {
  const auto& con = impl_->con;
  auto e = analisar_endereco(endereco);
  if (!e) return error(sem_conexao("builder error"));
  if (!e->http_ou_https() || (con->so_https && e->esquema != "https")) {
    return error(sem_conexao(com_endereco("builder error", e->texto)));
  }
  Endereco atual = std::move(*e);
  for (int seguidos = 0;;) {
    auto t = iniciar(con, atual);
    if (!t) return error(sem_conexao(com_endereco("error sending request", atual.texto)));
    t->avancar([&] { return t->cabecalho_pronto; });
    if (!t->cabecalho_pronto) {
      return error(sem_conexao(com_endereco("error sending request", atual.texto)));
    }
    const long status = t->status;
    if (redirecionamento(status) && t->location && shell::utf8_valid(*t->location)) {
      if (auto alvo = analisar_endereco(*t->location, &atual)) {
        if (seguidos == kMaxRedirecionamentos) {
          return error(sem_conexao(com_endereco("error following redirect", atual.texto)));
        }
        if (con->so_https && alvo->esquema != "https") {
          return error(sem_conexao(com_endereco("error following redirect", alvo->texto)));
        }
        if (!alvo->http_ou_https()) {
          return error(sem_conexao(com_endereco("builder error", alvo->texto)));
        }
        ++seguidos;
        atual = std::move(*alvo);
        continue;
      }
    }
    if (status >= 200 && status <= 299) {
      auto r = std::make_unique<RespostaDownload::Impl>();
      r->t = std::move(t);
      return RespostaDownload(std::move(r));
    }
    return error("o servidor do jogo respondeu " + texto_status(static_cast<int>(status)));
  }
}

}  // namespace jogo
