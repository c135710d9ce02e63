; The blog. Run "prsloom-md @prsloom-md.args", then "prsloom" in this folder:
; the first turns posts/*.md into posts/*.var and writes posts.lst, newest
; first, the pages of the index in posts.pages.lst, the taxonomies (tags) in
; taxonomies.lst, the redirects of old addresses in redirects.lst, the search
; index, and with "--parts 16" sixteen shares of the posts and of the terms
; (posts.parts/, taxonomies.parts/); the second makes the pages in out/.
;
; The blog is made in parts that share nothing: each starts from an empty
; table with its line "%", loads what it needs and makes pages of its own.
; So "prsloom-site build" runs the parts side by side, one prsloom each, and
; joins their logs into the log of this one run.
#parts/index.mak
#parts/feed.mak
#parts/share-1.mak
#parts/share-2.mak
#parts/share-3.mak
#parts/share-4.mak
#parts/share-5.mak
#parts/share-6.mak
#parts/share-7.mak
#parts/share-8.mak
#parts/share-9.mak
#parts/share-10.mak
#parts/share-11.mak
#parts/share-12.mak
#parts/share-13.mak
#parts/share-14.mak
#parts/share-15.mak
#parts/share-16.mak
#parts/pages.mak
