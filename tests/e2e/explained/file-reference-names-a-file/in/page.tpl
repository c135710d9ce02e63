~header.tpl~
<p>body</p>
