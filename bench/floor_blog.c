/* The floor for a Markdown blog: the same Markdown library that prsloom-md
   uses, with its extensions and options, on one core. Each post is read,
   its front matter (title, date, tags) taken from its first lines, its
   Markdown rendered, and its page written in one call; then one index of
   every post, newest first.
   With --jobs N it is the parallel floor: N processes, each forked with its
   own share of the posts (every N-th), write each page once and leave the
   post's title and date in memory shared with the parent, which then writes
   the index alone.
   Usage: floor_blog [--jobs N] SLUG-LIST POSTS-FOLDER OUT-FOLDER HEADER FOOTER */
#define _POSIX_C_SOURCE 200809L
#define _DEFAULT_SOURCE
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "floor_io.h"

/* Slug points into the slug list, which must stay allocated as long as the posts. Title and Date
   are copies, because the buffer they are read from is overwritten by the next post. */
typedef struct {
  char* Slug;
  char Title[256];
  char Date[32];
} Post;

/* A growing byte block, not ended by a zero byte. Setting Size to 0 empties it but keeps the
   memory for the next page. */
typedef struct {
  char* Bytes;
  size_t Size, Capacity;
} Buffer;

/* `bytes` must not point into the buffer itself, since realloc may move the block before the copy. */
static void Append(Buffer* b, const char* bytes, size_t size) {
  if (b->Size + size > b->Capacity) {
    /* Doubles the size needed, not the old capacity, so one step is enough even from an empty
       buffer: 100 bytes used plus 50 more in a block of 120 gives 300. */
    b->Capacity = (b->Size + size) * 2;
    b->Bytes = realloc(b->Bytes, b->Capacity);
    if (b->Bytes == NULL) FloorFail("allocate", "a page");
  }
  memcpy(b->Bytes + b->Size, bytes, size);
  b->Size += size;
}

static void AppendText(Buffer* b, const char* text) { Append(b, text, strlen(text)); }

/* Appends `text` with & < > and " written as character references. */
static void AppendEscaped(Buffer* b, const char* text) {
  for (; *text != '\0'; ++text) {
    switch (*text) {
      case '&': AppendText(b, "&amp;"); break;
      case '<': AppendText(b, "&lt;"); break;
      case '>': AppendText(b, "&gt;"); break;
      case '"': AppendText(b, "&quot;"); break;
      default: Append(b, text, 1);
    }
  }
}

/* Copies the value of front-matter line `line` (of `length` bytes) into
   `field` when the line starts with `key`. */
static void TakeField(const char* line, size_t length, const char* key, char* field, size_t room) {
  const size_t keyLength = strlen(key);
  if (length < keyLength || memcmp(line, key, keyLength) != 0) return;
  size_t size = length - keyLength;
  /* A value too long for the field is cut to leave room for the zero byte: 300 bytes into a Title
     of 256 keep the first 255. */
  if (size >= room) size = room - 1;
  memcpy(field, line + keyLength, size);
  field[size] = '\0';
}

/* Reads the front matter between two "---" lines of `text`; returns where
   the Markdown after it starts. */
static size_t ReadFrontMatter(const char* text, size_t size, Post* post, char* tags, size_t room) {
  /* Front matter counts only from the very first byte; otherwise the result 0 makes the whole text
     Markdown. */
  if (size < 4 || memcmp(text, "---\n", 4) != 0) return 0;
  size_t at = 4;
  /* Each round takes one line without its newline. In a text that begins "---\ntitle: A\n", the
     line at 4 is 8 bytes long and the next one starts at 4 + 8 + 1 = 13. A key that occurs twice
     keeps its last value. */
  while (at < size) {
    const char* end = memchr(text + at, '\n', size - at);
    const size_t length = end == NULL ? size - at : (size_t)(end - (text + at));
    if (length == 3 && memcmp(text + at, "---", 3) == 0) return at + length + 1;
    TakeField(text + at, length, "title: ", post->Title, sizeof post->Title);
    TakeField(text + at, length, "date: ", post->Date, sizeof post->Date);
    TakeField(text + at, length, "tags: ", tags, room);
    at += length + 1;
  }
  /* Without a closing line the whole text is rendered, though fields found on the way stay set. */
  return 0;
}

/* The extensions are looked up by name in the library's registry, so main must have registered
   them before the first call. The caller frees the parser. */
static cmark_parser* NewParser(void) {
  static const char* const extensions[] = {"table", "strikethrough", "autolink", "tasklist"};
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_UNSAFE);
  for (size_t k = 0; k < sizeof extensions / sizeof extensions[0]; ++k)
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(extensions[k]));
  return parser;
}

/* Writes one post's page and leaves its title and date in `post` for the index. `input` and `page`
   are lent by main and reused from post to post, so they soon stop growing. */
static void MakePage(const char* posts, const char* out, Post* post, const char* header,
                     size_t headerSize, const char* footer, size_t footerSize, char** input,
                     size_t* inputCapacity, Buffer* page) {
  char name[4096];
  snprintf(name, sizeof name, "%s/%s.md", posts, post->Slug);
  const size_t size = FloorReadFile(name, input, inputCapacity);
  char tags[256] = "";
  const size_t body = ReadFrontMatter(*input, size, post, tags, sizeof tags);
  cmark_parser* parser = NewParser();
  cmark_parser_feed(parser, *input + body, size - body);
  cmark_node* document = cmark_parser_finish(parser);
  /* CMARK_OPT_UNSAFE lets raw HTML in a post through to the page. The extension list belongs to
     the parser, which therefore has to live until rendering is done. */
  char* html = cmark_render_html(document, CMARK_OPT_UNSAFE,
                                 cmark_parser_get_syntax_extensions(parser));
  page->Size = 0;
  Append(page, header, headerSize);
  AppendText(page, "<article>\n<h1>");
  /* The title is plain text and needs escaping; the rendered body further down is already HTML and
     must not be escaped again. */
  AppendEscaped(page, post->Title);
  AppendText(page, "</h1>\n<p class=\"meta\"><time>");
  AppendText(page, post->Date);
  AppendText(page, "</time> ");
  AppendEscaped(page, tags);
  AppendText(page, "</p>\n");
  AppendText(page, html);
  AppendText(page, "</article>\n");
  Append(page, footer, footerSize);
  snprintf(name, sizeof name, "%s/%s.html", out, post->Slug);
  FloorWriteFile(name, page->Bytes, page->Size);
  free(html);
  cmark_node_free(document);
  cmark_parser_free(parser);
}

/* Newest first; posts of one date by slug. */
static int NewestFirst(const void* a, const void* b) {
  const Post* x = a;
  const Post* y = b;
  /* The operands are swapped to get descending order. Dates are compared as text, which matches
     time only if they are written year first with fixed widths. A post without a date has an empty
     string and comes last. */
  const int byDate = strcmp(y->Date, x->Date);
  return byDate != 0 ? byDate : strcmp(x->Slug, y->Slug);
}

int main(int argc, char** argv) {
  long jobs = 1;
  if (argc == 8 && strcmp(argv[1], "--jobs") == 0) {
    jobs = strtol(argv[2], NULL, 10);
    argv += 2;
    argc -= 2;
  }
  if (argc != 6 || jobs < 1) {
    fprintf(stderr, "usage: floor_blog [--jobs N] SLUG-LIST POSTS-FOLDER OUT-FOLDER HEADER FOOTER\n");
    return 2;
  }
  cmark_gfm_core_extensions_ensure_registered();
  char* list = NULL;
  size_t listCapacity = 0;
  const size_t listSize = FloorReadFile(argv[1], &list, &listCapacity);
  char *header = NULL, *footer = NULL;
  size_t headerCapacity = 0, footerCapacity = 0;
  const size_t headerSize = FloorReadFile(argv[4], &header, &headerCapacity);
  const size_t footerSize = FloorReadFile(argv[5], &footer, &footerCapacity);

  size_t count = 0;
  for (size_t k = 0; k < listSize; ++k) count += list[k] == '\n';
  /* Shared, so that the workers' titles and dates reach the parent. */
  Post* all = mmap(NULL, (count + 1) * sizeof(Post), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (all == MAP_FAILED) FloorFail("map", "the posts");
  size_t made = 0;
  for (char* line = list; line < list + listSize && made < count; ++made) {
    char* end = memchr(line, '\n', (size_t)(list + listSize - line));
    *end = '\0';
    all[made].Slug = line;
    line = end + 1;
  }
  for (long worker = 0; worker < jobs; ++worker) {
    const pid_t child = jobs == 1 ? 0 : fork();
    if (child < 0) FloorFail("fork", "a worker");
    if (child > 0) continue;
    char* input = NULL;
    size_t inputCapacity = 0;
    Buffer page = {NULL, 0, 0};
    for (size_t k = (size_t)worker; k < made; k += (size_t)jobs)
      MakePage(argv[2], argv[3], &all[k], header, headerSize, footer, footerSize, &input,
               &inputCapacity, &page);
    if (jobs > 1) _exit(0);
    free(input);
    free(page.Bytes);
  }
  for (int status; jobs > 1 && wait(&status) > 0;)
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) FloorFail("run", "a worker");

  Buffer page = {NULL, 0, 0};
  qsort(all, made, sizeof(Post), NewestFirst);
  Append(&page, header, headerSize);
  AppendText(&page, "<h1>All posts</h1>\n<ul class=\"posts\">\n");
  for (size_t k = 0; k < made; ++k) {
    AppendText(&page, "<li><time datetime=\"");
    AppendText(&page, all[k].Date);
    AppendText(&page, "\">");
    AppendText(&page, all[k].Date);
    AppendText(&page, "</time> <a href=\"");
    AppendText(&page, all[k].Slug);
    AppendText(&page, ".html\">");
    AppendEscaped(&page, all[k].Title);
    AppendText(&page, "</a></li>\n");
  }
  AppendText(&page, "</ul>\n");
  Append(&page, footer, footerSize);
  char name[4096];
  snprintf(name, sizeof name, "%s/index.html", argv[3]);
  FloorWriteFile(name, page.Bytes, page.Size);
  return 0;
}
