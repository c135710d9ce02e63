<div>
  ~part~</div>
