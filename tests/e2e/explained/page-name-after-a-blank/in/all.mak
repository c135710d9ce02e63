~post.tpl > out/x.html
