<p>^title ^</p>
