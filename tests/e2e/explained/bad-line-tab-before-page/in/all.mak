;site
	~index.tpl>index.html
