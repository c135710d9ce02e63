; The index, ten posts a page: index.mak makes each page.
%
%site.var
%tags.taxonomy.var
%start.var
@each_page=posts.pages.lst#index.mak
