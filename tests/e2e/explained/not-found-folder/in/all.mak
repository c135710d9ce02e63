#posts
